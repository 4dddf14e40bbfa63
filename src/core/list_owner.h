#pragma once

// One list, one writer. A list file is owned by the process that has it open for running; every
// other process either hands its change to that owner or leaves the file alone. Three files
// beside the list guard it (they are never removed: removing a locked file would let two
// processes lock two different files of the same name):
//   .NAME.lock   flock'ed for the length of a short read-modify-write by a process without the
//                list; an owner holds it while it loads, so an edit is either in the file it
//                loads or sees the owner and goes to it
//   .NAME.owner  flock'ed by the owner for its lifetime; holds "pid program" for the others'
//                messages
//   .NAME.sock   the owner's local socket for forwarded changes (list_owner_channel.h)

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::core {

struct ListOwnerInfo {
    long pid = 0;
    std::string program;
    // "sorvikan-cli run (pid 1234)"
    std::string describe() const;
};

struct ListGuardPaths {
    std::filesystem::path editLock;
    std::filesystem::path ownerLock;
    std::filesystem::path socket;
    static ListGuardPaths of(const std::filesystem::path& list);
};

// An flock held through an open descriptor; released when the object goes.
class FileLock {
public:
    FileLock() = default;
    explicit FileLock(int fd) : m_fd(fd) {}
    FileLock(FileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void release();

private:
    int m_fd = -1;
};

// Waits until this process alone may read, change and save the list (no owner may start
// meanwhile). Fails with error when the lock file cannot be made.
std::optional<FileLock> lockListForEdit(const std::filesystem::path& list, std::string& error);

// While the edit lock is held: the process that owns the list, if any.
std::optional<ListOwnerInfo> listOwner(const std::filesystem::path& list);

class ListOwnership {
public:
    enum class Outcome { Owned, OwnedByOther, Failed };
    struct Claim {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<ListOwnership> ownership;
        ListOwnerInfo owner;  // OwnedByOther
        std::string error;    // Failed
    };

    // Waits for edits under way, then takes the list for this process. The edit lock stays
    // held until loaded() so that no edit falls between the file read and the ownership.
    static Claim claim(const std::filesystem::path& list, std::string_view program);

    ~ListOwnership();
    ListOwnership(const ListOwnership&) = delete;
    ListOwnership& operator=(const ListOwnership&) = delete;

    // The list has been read: edits by others go to this owner from now on.
    void loaded() { m_editLock.release(); }
    const std::filesystem::path& list() const { return m_list; }
    const ListGuardPaths& paths() const { return m_paths; }

private:
    ListOwnership(std::filesystem::path list, FileLock editLock, FileLock ownerLock);

    std::filesystem::path m_list;
    ListGuardPaths m_paths;
    FileLock m_editLock;
    FileLock m_ownerLock;
};

}  // namespace sorvikan::core
