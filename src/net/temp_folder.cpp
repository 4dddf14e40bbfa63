/*
 * Makes the private page folder with mkdtemp, hands out exclusively created files in it, and
 * deletes it with removeFolderTree when the TempFolder is destroyed. uniquePageFile locks the
 * object's mutex and delegates to makeUniquePageFile, which also serves callers that keep only the
 * folder path and a counter of their own.
 */
#include "net/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "net/timestamped_name.h"

namespace sorvikan::net {
namespace {

constexpr unsigned kCounterModulo = 10000;

}  // namespace

std::unique_ptr<TempFolder> TempFolder::create(std::string& error,
                                               const std::filesystem::path& parent) {
    std::error_code ec;
    std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    // mkdtemp replaces the six X's in place, so on success pattern holds the new folder's path.
    std::string pattern = (base / "sorvikan-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TempFolder>(new TempFolder(pattern));
}

TempFolder::~TempFolder() {
    removeFolderTree(m_path);
}

std::optional<std::filesystem::path> TempFolder::uniquePageFile(std::string_view suffix) {
    std::lock_guard lock(m_mutex);
    return makeUniquePageFile(m_path, m_counter, suffix);
}

std::optional<std::filesystem::path> makeUniquePageFile(const std::filesystem::path& folder,
                                                        unsigned& counter,
                                                        std::string_view suffix) {
    if (folder.empty() || suffix.find('/') != std::string_view::npos) return std::nullopt;
    // The time is read once, so every attempt shares one timestamp and differs only in the
    // counter; the 10000 attempts try each counter value once, and a counter at 9999 wraps to
    // 0000.
    const std::tm local = localTimeNow();
    for (unsigned attempt = 0; attempt < kCounterModulo; ++attempt) {
        counter = (counter + 1) % kCounterModulo;
        std::filesystem::path candidate = folder / timestampedFileName(local, counter, suffix);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Any failure other than a taken name, such as a missing folder, ends the search at once.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool removeFolderTree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status keeps a link from being followed; a path that is not a directory counts as
    // removed only when nothing is there.
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return !fs::exists(fs::symlink_status(folder, ec));
    // Removing an entry needs write access to its folder; a read-only subfolder would otherwise
    // keep its files.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Errors from the permission pass are dropped here; only whether the removal left anything
    // decides the result.
    ec.clear();
    fs::remove_all(folder, ec);
    return !ec && !fs::exists(fs::symlink_status(folder, ec));
}

}  // namespace sorvikan::net
