#pragma once

// Reads the little-endian records of list files and drag-and-drop data out of a byte buffer
// that may be damaged or hostile. The first failure sticks: every later read returns a zero
// value without touching the buffer, so a record reader can read a whole record and check
// ok() once. Lengths and counts are checked against the bytes that are left before anything
// is allocated, so no input makes the reader allocate more than the buffer holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::core {

enum class ArchiveError {
    None,
    EndOfData,  // a value, length or count runs past the end of the buffer
    BadFormat,  // not a file of ours (wrong magic)
    BadSchema,  // a record written by a newer program
};

class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view data) : m_data(data) {}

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
    // Up to n bytes, padded with zero bytes when the buffer ends first; never fails.
    std::string paddedBytes(std::size_t n);
    // A U32 count of records that take at least minRecordSize bytes each; fails at once when
    // that many cannot fit in what is left.
    std::uint32_t count(std::size_t minRecordSize = 1);

    // Records the first failure only; detail is for logs.
    void fail(ArchiveError error, std::string detail);

    bool ok() const { return m_error == ArchiveError::None; }
    ArchiveError error() const { return m_error; }
    const std::string& detail() const { return m_detail; }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_data.size() - m_pos; }

private:
    // True when n more bytes are there; otherwise fails with EndOfData.
    bool need(std::uint64_t n, const char* what);
    std::uint64_t lengthPrefix();
    template <typename T>
    T fixed(const char* what);

    std::string_view m_data;
    std::size_t m_pos = 0;
    ArchiveError m_error = ArchiveError::None;
    std::string m_detail;
};

}  // namespace sorvikan::core
