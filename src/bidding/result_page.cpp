/*
 * Writes a batch report into a newly created temporary folder through an AtomicFile, and returns
 * an object that owns both the folder and the file's path. The folder stays held in m_folder for
 * the ResultPage's lifetime. On failure the local pointer goes out of scope before nullptr is
 * returned.
 */
#include "bidding/result_page.h"

#include "core/atomic_file.h"
#include "net/temp_folder.h"

namespace sorvikan::bidding {

ResultPage::ResultPage(std::unique_ptr<net::TempFolder> folder, std::filesystem::path file)
    : m_folder(std::move(folder)), m_file(std::move(file)) {}

ResultPage::~ResultPage() = default;

std::unique_ptr<ResultPage> ResultPage::write(std::string_view report, std::string& error,
                                              const std::filesystem::path& parent) {
    std::unique_ptr<net::TempFolder> folder = net::TempFolder::create(error, parent);
    if (!folder) return nullptr;
    std::filesystem::path file = folder->path() / kFileName;
    core::AtomicFile out(file, core::AtomicFile::Mode::Private);
    // Open, write and commit run in this order and stop at the first failure, whose message is
    // passed back in error.
    if (!out.open() || !out.write(report) || !out.commit()) {
        error = out.error();
        return nullptr;
    }
    return std::unique_ptr<ResultPage>(new ResultPage(std::move(folder), std::move(file)));
}

}  // namespace sorvikan::bidding
