#include "net/euc_to_sjis.h"

#include <string.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/ascii_text.h"
#include "core/cp932.h"
#include "core/cp932_char_starts.h"
#include "core/cp932_literal.h"

namespace sorvikan::net {
namespace {

using namespace core::literals;
namespace cp932 = core::cp932;

constexpr bool isEucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

// First and second Shift_JIS byte of the JIS X 0208 pair a b, both in 0xA1..0xFE: the row pair
// (a + 1) / 2 becomes the first byte, and the row's parity picks one of the two halves of the
// second-byte range (0x40..0x9E for odd rows, skipping 0x7F; 0x9F..0xFC for even rows).
constexpr std::array<unsigned char, 256> kFirst = [] {
    std::array<unsigned char, 256> t{};
    for (int a = 0xA1; a <= 0xFE; ++a) {
        int first = (((a + 1) / 2) & 0x7F) + 0x70;
        if (a < 0xDF) first -= 0x40;
        t[a] = static_cast<unsigned char>(first);
    }
    return t;
}();

constexpr std::array<unsigned char, 256> kSecondOddRow = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0xA1; b <= 0xFE; ++b) {
        auto second = static_cast<unsigned char>(b - 0x61);
        if (second > 126) ++second;
        t[b] = second;
    }
    return t;
}();

static_assert(kFirst[0xA4] == 0x82 && kSecondOddRow[0xE0] == 0x80 && kFirst[0xDF] == 0xE0);

// Both Shift_JIS bytes of every JIS X 0208 pair, indexed by (a - 0xA1) * 94 + (b - 0xA1): one
// load per character instead of two and a branch on the row's parity. 17 KB, which stays in
// the first-level cache while a page converts.
constexpr int kEucSpan = 0xFE - 0xA1 + 1;
const std::array<std::array<unsigned char, 2>, kEucSpan* kEucSpan> kPairs = [] {
    std::array<std::array<unsigned char, 2>, kEucSpan * kEucSpan> t{};
    for (int a = 0xA1; a <= 0xFE; ++a)
        for (int b = 0xA1; b <= 0xFE; ++b)
            t[(a - 0xA1) * kEucSpan + (b - 0xA1)] = {
                kFirst[a], static_cast<unsigned char>((a & 1) ? kSecondOddRow[b] : b - 2)};
    return t;
}();

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::string_view kEucDeclaration = "charset=euc-jp";
constexpr std::string_view kSjisDeclaration = "charset=x-sjis";
static_assert(kEucDeclaration.size() == kSjisDeclaration.size());

// Converts and answers the number of bytes written; out has room for in.size() bytes.
std::size_t convert(const unsigned char* in, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        // Markup and ASCII text come in long runs; copy them a word at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            if (word & kHighBits) break;
            std::memcpy(o, in + i, 8);
            o += 8;
            i += 8;
        }
        while (i < n && in[i] < 0x80) *o++ = static_cast<char>(in[i++]);
        // Japanese text comes in runs of pairs.
        while (i < n && in[i] >= 0x80) {
            if (i + 1 >= n) return static_cast<std::size_t>(o - out);  // cut off by the end
            const unsigned char a = in[i], b = in[i + 1];
            if (isEucByte(a) && isEucByte(b)) {
                std::memcpy(o, kPairs[(a - 0xA1) * kEucSpan + (b - 0xA1)].data(), 2);
                o += 2;
                i += 2;
            } else if (a == 0x8E && b >= 0xA1 && b <= 0xDF) {
                *o++ = static_cast<char>(b);
                i += 2;
            } else if (a == 0x8F && isEucByte(b)) {
                if (i + 2 >= n) return static_cast<std::size_t>(o - out);
                if (isEucByte(in[i + 2])) {
                    constexpr std::string_view kGeta = "〓"_sj;
                    o[0] = kGeta[0];
                    o[1] = kGeta[1];
                    o += 2;
                    i += 3;
                } else {
                    *o++ = '?';
                    ++i;
                }
            } else {
                *o++ = '?';
                ++i;
            }
        }
    }
    return static_cast<std::size_t>(o - out);
}

// Exact search that accepts only hits starting a character (counted from the text's start).
std::size_t findAtCharStart(std::string_view text, std::string_view pattern, std::size_t from,
                            cp932::CharStarts& starts) {
    // memmem rather than find: find stops at every 'c' of the markup to compare.
    while (from + pattern.size() <= text.size()) {
        const void* hit =
            memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
        if (!hit) break;
        const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (starts.at(k)) return k;
        from = k + 1;
    }
    return std::string_view::npos;
}

// Search ignoring ASCII case (the patterns here are ASCII), at character starts only.
std::size_t findNoCase(std::string_view text, std::string_view pattern) {
    for (std::size_t i = 0; i + pattern.size() <= text.size(); i += cp932::charLength(text, i)) {
        std::size_t k = 0;
        while (k < pattern.size() && core::lowerAscii(text[i + k]) == core::lowerAscii(pattern[k]))
            ++k;
        if (k == pattern.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

void EucToSjis(std::string_view euc, std::string& out) {
    out.resize(euc.size());
    out.resize(convert(reinterpret_cast<const unsigned char*>(euc.data()), euc.size(), out.data()));
    cp932::CharStarts starts(out, 0);
    for (std::size_t k = findAtCharStart(out, kEucDeclaration, 0, starts);
         k != std::string_view::npos;
         k = findAtCharStart(out, kEucDeclaration, k + kEucDeclaration.size(), starts)) {
        out.replace(k, kSjisDeclaration.size(), kSjisDeclaration);
    }
}

std::string EucToSjis(std::string_view euc) {
    std::string out;
    EucToSjis(euc, out);
    return out;
}

void declareShiftJis(std::string& page) {
    const std::size_t headEnd = findNoCase(page, "</HEAD>");
    if (headEnd == std::string::npos) return;
    const std::size_t declared = findNoCase(page, kEucDeclaration);
    if (declared != std::string::npos && declared < headEnd) {
        page.replace(declared, kEucDeclaration.size(), "charset=Shift_JIS");
    } else {
        page.insert(headEnd,
                    "<META http-equiv=\"Content-Type\" content=\"charset=Shift_JIS;\"/>\r\n");
    }
}

}  // namespace sorvikan::net
