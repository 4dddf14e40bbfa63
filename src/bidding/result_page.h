#pragma once

// The report of a batch as the file the result window shows: "result.html" in a private folder
// of its own, which goes with the object.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sorvikan::net {
class TempFolder;
}

namespace sorvikan::bidding {

class ResultPage {
public:
    static constexpr std::string_view kFileName = "result.html";

    // A fresh folder under parent (the system's temporary folder when empty) holding the report;
    // nullptr with the reason in error when it cannot be written (nothing is left behind).
    static std::unique_ptr<ResultPage> write(std::string_view report, std::string& error,
                                             const std::filesystem::path& parent = {});
    ~ResultPage();
    ResultPage(const ResultPage&) = delete;
    ResultPage& operator=(const ResultPage&) = delete;

    const std::filesystem::path& file() const { return m_file; }

private:
    ResultPage(std::unique_ptr<net::TempFolder> folder, std::filesystem::path file);

    std::unique_ptr<net::TempFolder> m_folder;
    std::filesystem::path m_file;
};

}  // namespace sorvikan::bidding
