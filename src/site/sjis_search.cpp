#include "site/sjis_search.h"

#include <array>
#include <cstring>

#include "core/cp932.h"
#include "core/cp932_char_starts.h"

namespace sorvikan::site {
namespace {

namespace cp932 = core::cp932;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

constexpr bool isAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
constexpr unsigned char fold(unsigned char b) { return b >= 'A' && b <= 'Z' ? b | 0x20 : b; }
constexpr unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// How often a byte turns up in a Japanese HTML page, coarsely; lower is rarer. The search
// looks for the rarest byte of the pattern first, so that markup such as '<' and '>' (in
// nearly every marker) does not stop it at every tag.
constexpr int commonness(unsigned char b) {
    if (b >= 'a' && b <= 'z') return 4;
    switch (b) {
        case ' ': case '<': case '>': case '"': case '=': case '/': case '\n': case '\r':
        case '\t': return 4;
        default: break;
    }
    if (b >= 0x81 && b <= 0x83) return 3;  // first bytes of kana and punctuation
    if (b < 0x80) return 2;
    return 1;
}

// Offset of the pattern byte to look for first: the rarest of those compared exactly. In a
// no-case search a one-byte letter matches two bytes, so it cannot serve; kNone when no byte can.
std::size_t anchorOffset(std::string_view p, bool noCase) {
    std::size_t best = kNone;
    int bestRank = 99;
    for (std::size_t i = 0; i < p.size();) {
        std::size_t len = cp932::charLength(p, i);
        for (std::size_t k = i; k < i + len; ++k) {
            if (noCase && len == 1 && isAsciiLetter(byteAt(p, k))) continue;
            int rank = commonness(byteAt(p, k));
            if (rank < bestRank) {
                best = k;
                bestRank = rank;
            }
        }
        i += len;
    }
    return best;
}

bool equalNoCase(const char* t, std::string_view p) {
    for (std::size_t i = 0; i < p.size();) {
        if (cp932::charLength(p, i) == 2) {
            if (t[i] != p[i] || t[i + 1] != p[i + 1]) return false;
            i += 2;
        } else {
            if (fold(static_cast<unsigned char>(t[i])) != fold(byteAt(p, i))) return false;
            ++i;
        }
    }
    return true;
}

bool outside(std::string_view text, std::ptrdiff_t from) {
    return from < 0 || static_cast<std::size_t>(from) > text.size();
}

// Calls accept(c) for every c in [from, last] with text[c + d] == text's anchor byte, in
// increasing order, until it returns true; answers that c or -1.
template <typename Accept>
std::ptrdiff_t scanAnchor(std::string_view text, std::size_t from, std::size_t last,
                          std::size_t d, char anchor, Accept accept) {
    const char* base = text.data();
    std::size_t scan = from + d;
    const std::size_t end = last + d + 1;
    while (scan < end) {
        const void* hit = std::memchr(base + scan, anchor, end - scan);
        if (!hit) return -1;
        std::size_t c = static_cast<std::size_t>(static_cast<const char*>(hit) - base) - d;
        if (accept(c)) return static_cast<std::ptrdiff_t>(c);
        scan = c + d + 1;
    }
    return -1;
}

}  // namespace

std::ptrdiff_t FindExact(std::string_view text, std::string_view pattern, std::ptrdiff_t from) {
    if (outside(text, from)) return -1;
    const std::size_t start = static_cast<std::size_t>(from), m = pattern.size();
    if (m == 0) return from;
    if (m > text.size() - start) return -1;
    const std::size_t d = anchorOffset(pattern, false);
    cp932::CharStarts starts(text, start);
    return scanAnchor(text, start, text.size() - m, d, pattern[d], [&](std::size_t c) {
        return std::memcmp(text.data() + c, pattern.data(), m) == 0 && starts.at(c);
    });
}

std::ptrdiff_t FindNoCase(std::string_view text, std::string_view pattern, std::ptrdiff_t from) {
    if (outside(text, from)) return -1;
    const std::size_t start = static_cast<std::size_t>(from), m = pattern.size();
    if (m == 0) return from;
    if (m > text.size() - start) return -1;
    const std::size_t last = text.size() - m;
    const std::size_t d = anchorOffset(pattern, true);
    if (d != kNone) {
        return scanAnchor(text, start, last, d, pattern[d], [&](std::size_t c) {
            return equalNoCase(text.data() + c, pattern);
        });
    }
    // Only one-byte letters: follow both cases of the first one.
    const char* base = text.data();
    const char lower = static_cast<char>(fold(byteAt(pattern, 0)));
    const char upper = static_cast<char>(lower & ~0x20);
    auto next = [&](char c, std::size_t at) -> std::size_t {
        if (at > last) return kNone;
        const void* hit = std::memchr(base + at, c, last - at + 1);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : kNone;
    };
    std::size_t nl = next(lower, start), nu = next(upper, start);
    while (nl != kNone || nu != kNone) {
        std::size_t c = nl < nu ? nl : nu;  // kNone is the largest value
        if (equalNoCase(base + c, pattern)) return static_cast<std::ptrdiff_t>(c);
        if (c == nl) nl = next(lower, c + 1);
        else nu = next(upper, c + 1);
    }
    return -1;
}

std::ptrdiff_t FindBackward(std::string_view text, std::string_view pattern, std::ptrdiff_t from,
                            bool noCase) {
    if (from < 0) return -1;
    const std::size_t n = text.size(), m = pattern.size();
    const std::size_t top = static_cast<std::size_t>(from) < n ? static_cast<std::size_t>(from) : n;
    if (m == 0) return static_cast<std::ptrdiff_t>(top);
    if (m > n) return -1;
    std::size_t c = top < n - m ? top : n - m;
    // Start of the run of first-byte values that ends just before the last accepted hit;
    // hits further back inside the same run reuse it, which keeps the search linear.
    std::size_t runStart = kNone;
    auto startsChar = [&](std::size_t k) {
        if (runStart == kNone || k < runStart) {
            runStart = k;
            while (runStart > 0 && cp932::isLeadByte(text[runStart - 1])) --runStart;
        }
        return ((k - runStart) & 1) == 0;
    };
    for (;; --c) {
        if (noCase) {
            if (equalNoCase(text.data() + c, pattern)) return static_cast<std::ptrdiff_t>(c);
        } else if (text[c] == pattern[0] && std::memcmp(text.data() + c, pattern.data(), m) == 0 &&
                   startsChar(c)) {
            return static_cast<std::ptrdiff_t>(c);
        }
        if (c == 0) return -1;
    }
}

std::ptrdiff_t FindAnyOf(std::string_view text, std::string_view set, std::ptrdiff_t from) {
    if (outside(text, from) || set.empty()) return -1;
    if (set.size() == 1) return FindChar(text, set[0], from);
    std::array<bool, 256> member{};
    for (char c : set) member[static_cast<unsigned char>(c)] = true;
    cp932::CharStarts starts(text, static_cast<std::size_t>(from));
    for (std::size_t k = static_cast<std::size_t>(from); k < text.size(); ++k) {
        if (member[byteAt(text, k)] && starts.at(k)) return static_cast<std::ptrdiff_t>(k);
    }
    return -1;
}

std::ptrdiff_t FindChar(std::string_view text, char c, std::ptrdiff_t from) {
    if (outside(text, from) || static_cast<std::size_t>(from) == text.size()) return -1;
    cp932::CharStarts starts(text, static_cast<std::size_t>(from));
    return scanAnchor(text, static_cast<std::size_t>(from), text.size() - 1, 0, c,
                      [&](std::size_t k) { return starts.at(k); });
}

}  // namespace sorvikan::site
