#pragma once

// The private folder for pages the program builds for display. It is made under the system's
// temporary folder with a unique name and mode 0700, so other users can neither read the pages
// nor plant files in it, and it is removed with everything in it when its owner goes.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::net {

class TempFolder {
public:
    // Nullptr with the reason in error when the folder cannot be made.
    static std::unique_ptr<TempFolder> create(std::string& error,
                                              const std::filesystem::path& parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // A new empty file "YYYYMMDD_hhmmss_NNNN<suffix>" in the folder, created exclusively so two
    // callers never get the same name; nullopt when no name is free or the folder is gone.
    std::optional<std::filesystem::path> uniquePageFile(std::string_view suffix);

private:
    explicit TempFolder(std::filesystem::path path) : m_path(std::move(path)) {}

    std::filesystem::path m_path;
    std::mutex m_mutex;
    unsigned m_counter = 0;
};

// A new empty file "YYYYMMDD_hhmmss_NNNN<suffix>" in a folder made by TempFolder whose object
// the caller does not hold, counting with the caller's counter; created exclusively, so it never
// takes a name another writer took. nullopt when no name is free, the folder is empty or gone.
std::optional<std::filesystem::path> makeUniquePageFile(const std::filesystem::path& folder,
                                                        unsigned& counter, std::string_view suffix);

// Deletes a folder with everything below it, making read-only subfolders writable first.
// Symbolic links are removed, never followed. False when something stayed.
bool removeFolderTree(const std::filesystem::path& folder);

}  // namespace sorvikan::net
