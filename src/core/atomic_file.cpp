/*
 * Writes new content to a mkstemp file beside the target and renames it over the target only in
 * commit(). Before the rename, commit() flushes the 1 MiB buffer, fsyncs and closes; afterwards it
 * also syncs the folder. Calls go open(), any number of write()s, then commit(). discard(), which
 * the destructor also runs, closes and unlinks whatever temporary file is left. fail() keeps the
 * first error text, and m_failed makes later write() and commit() return false. Two free helpers
 * sit beside the class: one clears leftovers of interrupted saves by name, the other reads a file
 * whole.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace sorvikan::core {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// The loop is needed because write() may accept fewer bytes than asked. EINTR is retried, and any
// other error returns false with errno left for fail().
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Mode mode)
    : m_target(std::move(target)), m_mode(mode) {}

AtomicFile::~AtomicFile() {
    discard();
}

// errno is read here, so this must run right after the failing system call.
bool AtomicFile::fail(const char* what) {
    if (!m_failed) m_error = std::string(what) + ": " + std::strerror(errno);
    m_failed = true;
    return false;
}

bool AtomicFile::open() {
    // Reopening drops any earlier temporary file and clears the old error, so one object can serve
    // another save.
    discard();
    m_failed = false;
    m_error.clear();
    std::filesystem::path dir = m_target.parent_path();
    if (dir.empty()) dir = ".";
    // For example, target /d/list.dat gives /d/.list.dat.XXXXXX, and mkstemp replaces the six X's.
    // removeStaleTemporaries relies on this name shape.
    std::string pattern = (dir / ("." + m_target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0) return fail("cannot create a temporary file");
    m_tempPath = pattern;
    // A replaced file keeps its permissions; a new one stays private (mkstemp's 0600).
    struct stat st {};
    // Only the permission bits are copied. With Private, or with no existing target, the file
    // keeps mkstemp's mode.
    if (m_mode == Mode::KeepOrPrivate && ::stat(m_target.c_str(), &st) == 0)
        ::fchmod(m_fd, st.st_mode & 07777);
    m_buffer.reserve(kBufferSize);
    return true;
}

bool AtomicFile::flushBuffer() {
    if (m_failed || m_fd < 0) return false;
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size())) return fail("cannot write");
    m_buffer.clear();
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (m_failed || m_fd < 0) return false;
    // Bytes that would overflow the buffer flush it first. A block of at least the buffer's size
    // then goes straight to the file; a smaller one starts the new buffer.
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        if (!flushBuffer()) return false;
        if (bytes.size() >= kBufferSize) {
            if (!writeAll(m_fd, bytes.data(), bytes.size())) return fail("cannot write");
            return true;
        }
    }
    m_buffer.append(bytes);
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0) {
        if (!m_failed) m_error = "the file was not opened";
        return false;
    }
    // Each step runs only after the earlier ones succeeded, except close, which always runs so the
    // descriptor is released either way.
    bool ok = flushBuffer();
    if (ok && ::fsync(m_fd) != 0) ok = fail("cannot sync");
    if (::close(m_fd) != 0 && ok) ok = fail("cannot close");
    m_fd = -1;
    if (ok && ::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        ok = fail("cannot replace the file");
    if (!ok) {
        discard();
        return false;
    }
    // Clearing the path keeps a later discard() from unlinking what is now the target.
    m_tempPath.clear();
    // The rename itself must reach the disk before the save counts as done.
    std::filesystem::path dir = m_target.parent_path();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened does not fail the commit, since the file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_buffer.clear();
}

std::size_t removeStaleTemporaries(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = "." + target.filename().string() + ".";
    std::size_t removed = 0;
    std::error_code ec;
    // An iterator error ends the scan, and the result counts only files actually unlinked.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // mkstemp's six letters and digits after the prefix; the list's lock, owner and socket
        // files have other lengths.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        bool random =
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        std::error_code typeError;
        if (!random || !it->is_regular_file(typeError)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    // The size comes from the file system, so out is sized once. A file that shrinks before the
    // read makes read() fail.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path.string() + ": " + ec.message();
        return false;
    }
    out.resize(size);
    if (size && !in.read(out.data(), static_cast<std::streamsize>(size))) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

}  // namespace sorvikan::core
