#pragma once

// Code page 932 (Shift_JIS as Windows writes it) is the engine's text: every string the engine
// holds is CP932 bytes. Conversion to UTF-8 happens only at the edges (widgets, JSON, terminal).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::core::cp932 {

constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool isLeadByte(char c) {
    return isLeadByte(static_cast<unsigned char>(c));
}

// Bytes taken by the character that starts at s[i]: 2 for a lead byte followed by anything,
// else 1 (a lead byte at the very end stands alone).
constexpr std::size_t charLength(std::string_view s, std::size_t i) {
    return isLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
}

// The sort value of the character at s[i], advancing i past it: a single byte is its own value,
// a double-byte character lead * 256 + trail, so every double-byte character sorts after every
// single byte.
constexpr std::uint32_t nextKey(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (charLength(s, i) == 2) {
        auto t = static_cast<unsigned char>(s[i + 1]);
        i += 2;
        return b * 256u + t;
    }
    ++i;
    return b;
}

// Three-way comparison in that key order; a text that is a prefix of the other sorts first.
constexpr int compare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint32_t ka = nextKey(a, i), kb = nextKey(b, j);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Bytes that are no CP932 character come out as U+FFFD.
std::string toUtf8(std::string_view cp932);
// Characters CP932 cannot hold (and broken UTF-8) come out as the substitute byte.
std::string fromUtf8(std::string_view utf8, char substitute = '?');
// nullopt when any character has no CP932 form or the UTF-8 is broken.
std::optional<std::string> fromUtf8Strict(std::string_view utf8);
// UTF-16 code units (little-endian pairs already combined); unmappable units become '?'.
std::string fromUtf16(std::u16string_view utf16);

// Unicode scalar of one CP932 character code (byte value or lead * 256 + trail); nullopt when
// the code has no character.
std::optional<char32_t> decodeCode(std::uint16_t code);
// CP932 code of a Unicode scalar (byte value or lead * 256 + trail); nullopt when none.
std::optional<std::uint16_t> encodeScalar(char32_t scalar);

}  // namespace sorvikan::core::cp932
