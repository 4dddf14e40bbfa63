/*
 * Encodes values as little-endian bytes into the string or the AtomicFile chosen by the
 * constructor. Every write funnels through bytes(), which checks the failure flag, so one failed
 * file write stops all later output and keeps the file's error text.
 */
#include "core/archive_writer.h"

#include <bit>
#include <type_traits>

#include "core/atomic_file.h"

namespace sorvikan::core {

void ArchiveWriter::fail(std::string detail) {
    if (m_failed) return;
    m_failed = true;
    m_detail = std::move(detail);
}

void ArchiveWriter::bytes(std::string_view b) {
    if (m_failed || b.empty()) return;
    if (m_string) {
        m_string->append(b);
    } else if (!m_file->write(b)) {
        fail(m_file->error());
    }
}

template <typename T>
void ArchiveWriter::fixed(T v) {
    using U = std::make_unsigned_t<T>;
    char buf[sizeof(T)];
    auto u = static_cast<U>(v);
    // The least significant byte goes first, matching the reader, e.g. int16 0x1234 becomes 34 12.
    // Converting to the unsigned type keeps the shift well defined for negatives.
    for (std::size_t i = 0; i < sizeof(T); ++i) buf[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    bytes(std::string_view(buf, sizeof(T)));
}

void ArchiveWriter::u8(std::uint8_t v) {
    fixed(v);
}
void ArchiveWriter::i16(std::int16_t v) {
    fixed(v);
}
void ArchiveWriter::i32(std::int32_t v) {
    fixed(v);
}
void ArchiveWriter::u32(std::uint32_t v) {
    fixed(v);
}
void ArchiveWriter::f64(double v) {
    fixed(std::bit_cast<std::uint64_t>(v));
}

void ArchiveWriter::str(std::string_view s) {
    // Each threshold stops short of an escape value. 0xFF means a U16 follows, 0xFFFF means a U32,
    // and 0xFFFE is the reader's UTF-16 marker, so a 0xFFFE-byte string takes the U32 form.
    if (s.size() < 0xFF) {
        u8(static_cast<std::uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
        u8(0xFF);
        fixed(static_cast<std::uint16_t>(s.size()));
    } else if (s.size() < 0xFFFFFFFFu) {
        u8(0xFF);
        fixed(std::uint16_t{0xFFFF});
        u32(static_cast<std::uint32_t>(s.size()));
    } else {
        // Readers know no longer prefix; better no file than one they cannot read.
        fail("string of " + std::to_string(s.size()) + " bytes is too long");
        return;
    }
    bytes(s);
}

void ArchiveWriter::date(const OleDate& d) {
    i32(static_cast<std::int32_t>(d.status()));
    f64(d.value());
}

}  // namespace sorvikan::core
