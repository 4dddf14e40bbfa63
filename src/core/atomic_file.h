#pragma once

// Writes a file so that readers only ever see the old contents or the complete new ones: the
// bytes go to a temporary file in the target's folder, which is flushed, synced and renamed over
// the target on commit. Anything short of a successful commit removes the temporary file and
// leaves the target as it was.

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvikan::core {

class AtomicFile {
public:
    // Permissions of the file written: a replaced file keeps its own and a new one is private
    // to the user (KeepOrPrivate), or it is private to the user whatever was there before
    // (Private, for files that hold a live form key or a page of the user's account).
    enum class Mode { KeepOrPrivate, Private };

    explicit AtomicFile(std::filesystem::path target, Mode mode = Mode::KeepOrPrivate);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file could not be made; error() says why.
    bool open();
    // Buffered; the first failure sticks and makes commit() fail.
    bool write(std::string_view bytes);
    bool write(const void* data, std::size_t size) {
        return write(std::string_view(static_cast<const char*>(data), size));
    }
    // Flush, fsync, rename over the target, fsync the folder.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

    const std::string& error() const { return m_error; }
    const std::filesystem::path& target() const { return m_target; }

private:
    bool flushBuffer();
    bool fail(const char* what);

    std::filesystem::path m_target;
    Mode m_mode;
    std::filesystem::path m_tempPath;
    int m_fd = -1;
    std::string m_buffer;
    std::string m_error;
    bool m_failed = false;
};

// Removes the temporary files that interrupted saves of target left in its folder (the name
// open() gives them). Only the file's owner may call it: another process's save under way
// would lose its temporary file. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

// Reads a whole file; false with the reason in error when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& error);

}  // namespace sorvikan::core
