/*
 * Converts between CP932 bytes and Unicode through generated tables: direct indexing decodes, and
 * a binary search over mappings ordered by scalar encodes. The UTF-8 and UTF-16 conversions walk
 * their input one character at a time, put each through these lookups, and substitute where there
 * is no counterpart.
 */
#include "core/cp932.h"

#include <algorithm>
#include <iterator>

#include "core/cp932_literal.h"
#include "core/utf8.h"

namespace sorvikan::core::cp932 {
namespace {

#include "cp932_decode_table.inc"

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar; on broken or overlong UTF-8 consumes one byte and reports false.
bool nextUtf8(std::string_view s, std::size_t& i, char32_t& c) {
    if (utf8::next(s, i, c)) return true;
    ++i;
    return false;
}

void appendCode(std::string& out, std::uint16_t code) {
    // Codes above 0xFF are two bytes, the lead first.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

}  // namespace

std::optional<char32_t> decodeCode(std::uint16_t code) {
    // Codes 0x100 to 0x7FFF index neither table and give no character, as does 0xFFFF from either
    // table.
    std::uint16_t u = code <= 0xFF     ? kCp932SingleToUnicode[code]
                      : code >= 0x8000 ? kCp932DoubleToUnicode[code - 0x8000]
                                       : 0xFFFF;
    if (u == 0xFFFF) return std::nullopt;
    return u;
}

std::optional<std::uint16_t> encodeScalar(char32_t scalar) {
    const auto& table = detail::kUnicodeToCp932;
    // Mapping entries hold 16-bit values, so any scalar above 0xFFFF finds no entry.
    auto it = std::lower_bound(std::begin(table), std::end(table), scalar,
                               [](const Cp932Mapping& m, char32_t c) { return m.unicode < c; });
    if (it == std::end(table) || it->unicode != scalar) return std::nullopt;
    return it->code;
}

std::string toUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = charLength(s, i);
        std::uint16_t code =
            len == 2 ? static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) * 256 +
                                                  static_cast<unsigned char>(s[i + 1]))
                     : static_cast<unsigned char>(s[i]);
        auto c = decodeCode(code);
        // Only the lead byte becomes one U+FFFD. The trail byte is read again as the start of the
        // next character.
        if (!c && len == 2) {
            // An undefined pair: keep the second byte, it may start the next character.
            utf8::append(out, kReplacement);
            ++i;
            continue;
        }
        utf8::append(out, c.value_or(kReplacement));
        i += len;
    }
    return out;
}

std::string fromUtf8(std::string_view s, char substitute) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        // nextUtf8 has already advanced at least one byte, so the loop always progresses.
        if (!nextUtf8(s, i, c)) {
            out += substitute;
            continue;
        }
        if (auto code = encodeScalar(c))
            appendCode(out, *code);
        else
            out += substitute;
    }
    return out;
}

std::optional<std::string> fromUtf8Strict(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        if (!nextUtf8(s, i, c)) return std::nullopt;
        auto code = encodeScalar(c);
        if (!code) return std::nullopt;
        appendCode(out, *code);
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A surrogate pair combines, e.g. 0xD83D 0xDE00 gives 0x1F600, which has no 16-bit entry
        // and becomes '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (auto code = encodeScalar(c))
            appendCode(out, *code);
        else
            out += '?';
    }
    return out;
}

}  // namespace sorvikan::core::cp932
