#pragma once

// Reads the little-endian records of list files and drag-and-drop data from a source that may
// be damaged or hostile: a byte buffer, or an open file of known size read through a window (so
// a large file is copied once, straight into the strings that keep it, and never held twice).
// The first failure sticks: every later read returns a zero value without touching the source,
// so a record reader can read a whole record and check ok() once. Lengths and counts are
// checked against the bytes that are left before anything is allocated, so no input makes the
// reader allocate more than the source holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::core {

enum class ArchiveError {
    None,
    EndOfData,  // a value, length or count runs past the end of the data
    BadFormat,  // not a file of ours (wrong magic)
    BadSchema,  // a record written by a newer program
    ReadError,  // the file could not be read
};

class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view data);
    // Reads size bytes from the file's current offset; the descriptor stays the caller's.
    ArchiveReader(int fd, std::uint64_t size);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    std::uint8_t u8();
    bool flag() { return u8() != 0; }
    std::int16_t i16();
    std::int32_t i32();
    std::uint32_t u32();
    double f64();
    // A length-prefixed string, code page 932; a UTF-16 one is converted. Ends at its first
    // zero byte.
    std::string str();
    OleDate date();
    // n raw bytes.
    std::string bytes(std::size_t n);
    // Up to n bytes, padded with zero bytes when the data ends first; fails only on a read error.
    std::string paddedBytes(std::size_t n);
    // A U32 count of records that take at least minRecordSize bytes each; fails at once when
    // that many cannot fit in what is left.
    std::uint32_t count(std::size_t minRecordSize = 1);

    // Records the first failure only; detail is for logs.
    void fail(ArchiveError error, std::string detail);

    bool ok() const { return m_error == ArchiveError::None; }
    ArchiveError error() const { return m_error; }
    const std::string& detail() const { return m_detail; }
    std::uint64_t position() const { return m_windowStart + m_pos; }
    std::uint64_t remaining() const { return m_total - position(); }

private:
    // True when n more bytes are there; otherwise fails with EndOfData.
    bool need(std::uint64_t n, const char* what);
    // Makes n (at most the window's capacity, at most what remains) bytes readable in the window.
    bool fill(std::size_t n);
    // Copies n bytes out, through the window or straight from the file; need() was checked.
    bool copyOut(char* dst, std::size_t n);
    void skip(std::uint64_t n);
    std::uint64_t lengthPrefix();
    template <typename T>
    T fixed(const char* what);

    std::string_view m_window;  // readable bytes; m_pos indexes it
    std::size_t m_pos = 0;
    std::uint64_t m_windowStart = 0;  // offset of m_window's first byte in the data
    std::uint64_t m_total = 0;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    ArchiveError m_error = ArchiveError::None;
    std::string m_detail;
};

}  // namespace sorvikan::core
