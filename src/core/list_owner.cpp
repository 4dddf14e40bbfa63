/*
 * Guards a list with files beside it. A blocking exclusive flock on the edit lock serialises
 * edits, and an exclusive flock on the owner file, held for the owner's lifetime, marks the owner.
 * A probe tries a shared lock without waiting to learn whether an owner exists. A claim takes the
 * edit lock first, then tries the owner lock without waiting, then writes "pid program" for the
 * others' messages. FileLock ties each lock to a descriptor, so closing the descriptor releases
 * the lock.
 */
#include "core/list_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvikan::core {
namespace {

namespace fs = std::filesystem;

fs::path beside(const fs::path& list, std::string_view suffix) {
    // E.g. /lists/a.sv with ".lock" gives /lists/.a.sv.lock.
    return list.parent_path() / ("." + list.filename().string() + std::string(suffix));
}

std::string systemError(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The lock file is made when missing; a folder that cannot take it still allows locking an
// existing one.
int openLockFile(const fs::path& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock does not depend on the open mode, so a read-only descriptor can still lock a lock file
    // that already exists.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = systemError("cannot make the lock file", path);
    return fd;
}

bool flockRetrying(int fd, int operation) {
    // A blocking flock interrupted by a signal fails with EINTR and is retried; any other error
    // fails.
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

ListOwnerInfo readOwnerInfo(int fd) {
    ListOwnerInfo info;
    char buffer[512];
    // pread from offset 0 so that the descriptor's position does not matter. E.g. "1234
    // sorvikan-cli run\n" gives pid 1234 and program "sorvikan-cli run". Text that stol cannot
    // parse gives pid 0, and text without a space leaves program empty.
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return info;
    std::string text(buffer, static_cast<std::size_t>(n));
    std::size_t space = text.find(' ');
    try {
        info.pid = std::stol(text.substr(0, space));
    } catch (...) {
        info.pid = 0;
    }
    if (space != std::string::npos) {
        info.program = text.substr(space + 1);
        while (!info.program.empty() && info.program.back() == '\n') info.program.pop_back();
    }
    return info;
}

}  // namespace

std::string ListOwnerInfo::describe() const {
    std::string text = program.empty() ? std::string("another program") : program;
    if (pid > 0) text += " (pid " + std::to_string(pid) + ")";
    return text;
}

ListGuardPaths ListGuardPaths::of(const fs::path& list) {
    return {beside(list, ".lock"), beside(list, ".owner"), beside(list, ".sock")};
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Drops the lock held so far before taking the other's descriptor.
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the last descriptor of the open file drops its flock
        m_fd = -1;
    }
}

std::optional<FileLock> lockListForEdit(const fs::path& list, std::string& error) {
    fs::path path = ListGuardPaths::of(list).editLock;
    int fd = openLockFile(path, error);
    if (fd < 0) return std::nullopt;
    if (!flockRetrying(fd, LOCK_EX)) {
        error = systemError("cannot lock", path);
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

std::optional<ListOwnerInfo> listOwner(const fs::path& list) {
    fs::path path = ListGuardPaths::of(list).ownerLock;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;  // never owned
    std::optional<ListOwnerInfo> owner;
    // A shared lock taken at once means nobody holds it exclusively: no owner. Probes run
    // under the edit lock, which a claiming owner needs, so a probe never stands in its way.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else
        owner = readOwnerInfo(fd);
    ::close(fd);
    return owner;
}

ListOwnership::ListOwnership(fs::path list, FileLock editLock, FileLock ownerLock)
    : m_list(std::move(list)),
      m_paths(ListGuardPaths::of(m_list)),
      m_editLock(std::move(editLock)),
      m_ownerLock(std::move(ownerLock)) {}

ListOwnership::~ListOwnership() = default;

ListOwnership::Claim ListOwnership::claim(const fs::path& list, std::string_view program) {
    Claim claim;
    // The edit lock is waited for, so edits under way finish first. The owner lock is tried
    // without waiting, so that a second owner is told who owns the list instead of blocking. On
    // any early return below, the edit lock is released with editLock.
    auto editLock = lockListForEdit(list, claim.error);
    if (!editLock) return claim;
    fs::path path = ListGuardPaths::of(list).ownerLock;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        claim.error = systemError("cannot make the lock file", path);
        return claim;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            claim.outcome = Outcome::OwnedByOther;
            claim.owner = readOwnerInfo(fd);
        } else {
            claim.error = systemError("cannot lock", path);
        }
        ::close(fd);
        return claim;
    }
    std::string info =
        std::to_string(static_cast<long>(::getpid())) + " " + std::string(program) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, info.data(), info.size(), 0) < 0) {
        // The lock alone keeps the list; only the name in the others' messages is missing.
    }
    claim.outcome = Outcome::Owned;
    // new rather than make_unique, which cannot reach the private constructor.
    claim.ownership.reset(new ListOwnership(list, std::move(*editLock), FileLock(fd)));
    return claim;
}

}  // namespace sorvikan::core
