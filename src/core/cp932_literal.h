#pragma once

// Japanese literals are written in UTF-8 in the sources and must reach the engine as CP932
// bytes. The _sj literal converts them while compiling, from the same iconv-made table the
// run-time conversion uses; a character CP932 cannot hold stops the build.
//
//     using namespace sorvikan::core::literals;
//     std::string_view marker = ">落札者："_sj;

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorvikan::core {

struct Cp932Mapping {
    std::uint16_t unicode;
    std::uint16_t code;
};

namespace detail {

#include "cp932_encode_table.inc"

template <std::size_t N>
struct Utf8Literal {
    char chars[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
    }
    static constexpr std::size_t length = N - 1;
};

constexpr char32_t nextScalar(const char* s, std::size_t n, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= n) throw "broken UTF-8 in a literal";
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return c;
}

// The code page 932 code of a character; false when it has none.
constexpr bool findCode(char32_t c, std::uint16_t& code) {
    std::size_t lo = 0, hi = std::size(kUnicodeToCp932);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kUnicodeToCp932[mid].unicode < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == std::size(kUnicodeToCp932) || kUnicodeToCp932[lo].unicode != c) return false;
    code = kUnicodeToCp932[lo].code;
    return true;
}

constexpr std::uint16_t lookup(char32_t c) {
    std::uint16_t code = 0;
    if (!findCode(c, code)) throw "a character in a literal has no code page 932 form";
    return code;
}

constexpr std::size_t encodedLength(const char* s, std::size_t n) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n;) len += lookup(nextScalar(s, n, i)) > 0xFF ? 2 : 1;
    return len;
}

template <Utf8Literal S>
struct Cp932Literal {
    static constexpr std::size_t size = encodedLength(S.chars, S.length);
    static constexpr std::array<char, size + 1> bytes = [] {
        std::array<char, size + 1> out{};
        std::size_t o = 0;
        for (std::size_t i = 0; i < S.length;) {
            std::uint16_t code = lookup(nextScalar(S.chars, S.length, i));
            if (code > 0xFF) out[o++] = static_cast<char>(code >> 8);
            out[o++] = static_cast<char>(code & 0xFF);
        }
        return out;
    }();
};

}  // namespace detail

inline namespace literals {
// The result points at static storage and is followed by a zero byte.
template <detail::Utf8Literal S>
consteval std::string_view operator""_sj() {
    return {detail::Cp932Literal<S>::bytes.data(), detail::Cp932Literal<S>::size};
}
}  // namespace literals

}  // namespace sorvikan::core
