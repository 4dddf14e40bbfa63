#pragma once

// Writes the little-endian records of list files and drag-and-drop data, either into memory or
// through an AtomicFile. The first failure sticks and later writes do nothing, so a writer
// checks ok() once at the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::core {

class AtomicFile;

class ArchiveWriter {
public:
    explicit ArchiveWriter(std::string& out) : m_string(&out) {}
    explicit ArchiveWriter(AtomicFile& file) : m_file(&file) {}

    void u8(std::uint8_t v);
    void flag(bool v) { u8(v ? 1 : 0); }
    void i16(std::int16_t v);
    void i32(std::int32_t v);
    void u32(std::uint32_t v);
    void f64(double v);
    // Length prefix (one byte below 255, 0xFF + U16 below 0xFFFE, else 0xFF 0xFFFF + U32)
    // and the bytes.
    void str(std::string_view s);
    void date(const OleDate& d);
    void bytes(std::string_view b);

    void fail(std::string detail);
    bool ok() const { return !m_failed; }
    const std::string& detail() const { return m_detail; }

private:
    template <typename T>
    void fixed(T v);

    std::string* m_string = nullptr;
    AtomicFile* m_file = nullptr;
    bool m_failed = false;
    std::string m_detail;
};

}  // namespace sorvikan::core
