#include "core/archive_reader.h"

#include <algorithm>
#include <bit>
#include <type_traits>

#include "core/cp932.h"

namespace sorvikan::core {

void ArchiveReader::fail(ArchiveError error, std::string detail) {
    if (m_error != ArchiveError::None) return;
    m_error = error;
    m_detail = std::move(detail) + " at byte " + std::to_string(m_pos);
    // Nothing after a failure may read on, whatever the caller does next.
    m_pos = m_data.size();
}

bool ArchiveReader::need(std::uint64_t n, const char* what) {
    if (!ok()) return false;
    if (n > remaining()) {
        fail(ArchiveError::EndOfData, std::string(what) + " of " + std::to_string(n) +
                                          " bytes with " + std::to_string(remaining()) + " left");
        return false;
    }
    return true;
}

template <typename T>
T ArchiveReader::fixed(const char* what) {
    using U = std::make_unsigned_t<T>;
    if (!need(sizeof(T), what)) return T{};
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i));
    m_pos += sizeof(T);
    return static_cast<T>(v);
}

std::uint8_t ArchiveReader::u8() { return fixed<std::uint8_t>("byte"); }
std::int16_t ArchiveReader::i16() { return fixed<std::int16_t>("I16"); }
std::int32_t ArchiveReader::i32() { return fixed<std::int32_t>("I32"); }
std::uint32_t ArchiveReader::u32() { return fixed<std::uint32_t>("U32"); }

double ArchiveReader::f64() { return std::bit_cast<double>(fixed<std::uint64_t>("F64")); }

std::uint64_t ArchiveReader::lengthPrefix() {
    std::uint8_t b = u8();
    if (b < 0xFF) return b;
    std::uint16_t w = fixed<std::uint16_t>("string length");
    if (w < 0xFFFF) return w;
    return u32();
}

std::string ArchiveReader::str() {
    std::uint8_t b = u8();
    std::uint64_t length = b;
    bool wide = false;
    if (b == 0xFF) {
        std::uint16_t w = fixed<std::uint16_t>("string length");
        if (w == 0xFFFE) {
            // The UTF-16 form: a second prefix of the plain form counting code units. Inside
            // it 0xFFFE is an ordinary length, as the writers of that form had it.
            wide = true;
            length = lengthPrefix();
        } else {
            length = w < 0xFFFF ? w : u32();
        }
    }
    if (!ok()) return {};
    if (!wide) {
        std::string s = bytes(static_cast<std::size_t>(length));
        if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
        return s;
    }
    if (!need(length * 2, "UTF-16 string")) return {};
    std::u16string units;
    units.reserve(static_cast<std::size_t>(length));
    for (std::uint64_t i = 0; i < length; ++i) {
        char16_t u = fixed<std::uint16_t>("UTF-16 unit");
        if (u == 0) {
            m_pos += static_cast<std::size_t>((length - i - 1) * 2);
            break;
        }
        units.push_back(u);
    }
    return cp932::fromUtf16(units);
}

OleDate ArchiveReader::date() {
    std::int32_t status = i32();
    double value = f64();
    switch (status) {
    case 0: return {value, OleDate::Status::Valid};
    case 2: return {value, OleDate::Status::Null};
    // A status no writer produces says nothing usable about the value.
    default: return {value, OleDate::Status::Invalid};
    }
}

std::string ArchiveReader::bytes(std::size_t n) {
    if (!need(n, "data")) return {};
    std::string s(m_data.substr(m_pos, n));
    m_pos += n;
    return s;
}

std::string ArchiveReader::paddedBytes(std::size_t n) {
    std::size_t take = std::min(n, remaining());
    std::string s(m_data.substr(m_pos, take));
    m_pos += take;
    s.resize(n, '\0');
    return s;
}

std::uint32_t ArchiveReader::count(std::size_t minRecordSize) {
    std::uint32_t n = u32();
    if (!ok()) return 0;
    if (minRecordSize == 0) minRecordSize = 1;
    if (static_cast<std::uint64_t>(n) * minRecordSize > remaining()) {
        fail(ArchiveError::EndOfData, "count " + std::to_string(n) + " with " +
                                          std::to_string(remaining()) + " bytes left");
        return 0;
    }
    return n;
}

}  // namespace sorvikan::core
