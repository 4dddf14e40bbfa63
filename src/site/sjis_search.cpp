#include "site/sjis_search.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SORVIKAN_SCAN_AVX2 1
#endif

#include "core/cp932.h"
#include "core/cp932_char_starts.h"

namespace sorvikan::site {
namespace {

namespace cp932 = core::cp932;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

constexpr bool isAsciiLetter(unsigned char b) {
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}
constexpr unsigned char fold(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? b | 0x20 : b;
}
constexpr unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// How common a byte is in a Japanese HTML page, coarsely; higher is commoner. Searches look for
// the two rarest bytes of a pattern first, so that markup such as '<' and '>' (in nearly every
// marker) does not stop them at every tag.
constexpr std::array<unsigned char, 256> kCommonness = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = b < 0x20 ? 50 : b < 0x80 ? 150 : 80;
    for (unsigned char b : std::string_view(" <>\"=/etaionsr\ndlchp")) t[b] = 250;
    for (unsigned char b : std::string_view("mugfbwykv.-:_#;&\r\t0123456789")) t[b] = 200;
    for (int b = 0x81; b <= 0x83; ++b) t[b] = 160;  // first bytes of kana and punctuation
    for (int b = 0x88; b <= 0x9F; ++b) t[b] = 120;  // first bytes of common kanji
    for (int b = 0xE0; b <= 0xEA; ++b) t[b] = 100;
    return t;
}();

// One pattern byte that a hit must have: text[c + offset] | orMask == value. A one-byte letter
// in a no-case search sets bit 5 so that both cases pass.
struct Anchor {
    std::size_t offset = 0;
    unsigned char value = 0;
    unsigned char orMask = 0;
};

// The two rarest bytes of the pattern (the same one twice for a one-byte pattern).
std::array<Anchor, 2> chooseAnchors(std::string_view p, bool noCase) {
    std::array<Anchor, 2> best{};
    int rank[2] = {1000, 1000};
    for (std::size_t i = 0; i < p.size();) {
        std::size_t len = cp932::charLength(p, i);
        for (std::size_t k = i; k < i + len; ++k) {
            Anchor a{k, byteAt(p, k), 0};
            if (noCase && len == 1 && isAsciiLetter(a.value)) {
                a.orMask = 0x20;
                a.value |= 0x20;
            }
            int r = kCommonness[a.value];
            if (r < rank[0]) {
                best[1] = best[0];
                rank[1] = rank[0];
                best[0] = a;
                rank[0] = r;
            } else if (r < rank[1]) {
                best[1] = a;
                rank[1] = r;
            }
        }
        i += len;
    }
    if (p.size() == 1) best[1] = best[0];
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

bool anchorHolds(const unsigned char* t, std::size_t c, const Anchor& a) {
    return (t[c + a.offset] | a.orMask) == a.value;
}

// Calls accept(c) for the candidates c in [from, last], in increasing order, at which both
// anchors hold, until it returns true; answers that c or -1. Sixteen candidates are tested at
// once where the processor allows.
template <typename Accept>
std::ptrdiff_t scanCandidates(std::string_view text, std::size_t from, std::size_t last,
                              const std::array<Anchor, 2>& anchors, Accept accept) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const Anchor &a = anchors[0], &b = anchors[1];
    std::size_t c = from;
#if defined(__SSE2__)
    // Every load stays inside the text: c + 15 + offset <= last + offset < text.size().
    const __m128i aValue = _mm_set1_epi8(static_cast<char>(a.value));
    const __m128i aMask = _mm_set1_epi8(static_cast<char>(a.orMask));
    const __m128i bValue = _mm_set1_epi8(static_cast<char>(b.value));
    const __m128i bMask = _mm_set1_epi8(static_cast<char>(b.orMask));
    for (; c + 15 <= last; c += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + c + a.offset));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + c + b.offset));
        __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, aMask), aValue),
                                     _mm_cmpeq_epi8(_mm_or_si128(y, bMask), bValue));
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0;
             bits &= bits - 1) {
            std::size_t hit = c + static_cast<std::size_t>(__builtin_ctz(bits));
            if (accept(hit)) return static_cast<std::ptrdiff_t>(hit);
        }
    }
#endif
    for (; c <= last; ++c) {
        if (anchorHolds(t, c, a) && anchorHolds(t, c, b) && accept(c))
            return static_cast<std::ptrdiff_t>(c);
    }
    return -1;
}

#if defined(SORVIKAN_SCAN_AVX2)
// The same scan, thirty-two candidates at once, for processors that have AVX2 (built for every
// x86-64 and chosen at run time, so the program still runs where it is missing).
template <typename Accept>
__attribute__((target("avx2"))) std::ptrdiff_t scanCandidatesWide(
    std::string_view text, std::size_t from, std::size_t last, const std::array<Anchor, 2>& anchors,
    Accept accept) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const Anchor &a = anchors[0], &b = anchors[1];
    std::size_t c = from;
    const __m256i aValue = _mm256_set1_epi8(static_cast<char>(a.value));
    const __m256i aMask = _mm256_set1_epi8(static_cast<char>(a.orMask));
    const __m256i bValue = _mm256_set1_epi8(static_cast<char>(b.value));
    const __m256i bMask = _mm256_set1_epi8(static_cast<char>(b.orMask));
    // Every load stays inside the text: c + 31 + offset <= last + offset < text.size().
    for (; c + 31 <= last; c += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + c + a.offset));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + c + b.offset));
        __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, aMask), aValue),
                                        _mm256_cmpeq_epi8(_mm256_or_si256(y, bMask), bValue));
        for (auto bits = static_cast<unsigned>(_mm256_movemask_epi8(both)); bits != 0;
             bits &= bits - 1) {
            std::size_t hit = c + static_cast<std::size_t>(__builtin_ctz(bits));
            if (accept(hit)) return static_cast<std::ptrdiff_t>(hit);
        }
    }
    for (; c <= last; ++c) {
        if (anchorHolds(t, c, a) && anchorHolds(t, c, b) && accept(c))
            return static_cast<std::ptrdiff_t>(c);
    }
    return -1;
}

bool haveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

// The widest scan the processor offers.
template <typename Accept>
std::ptrdiff_t scanFor(std::string_view text, std::size_t from, std::size_t last,
                       const std::array<Anchor, 2>& anchors, Accept accept) {
#if defined(SORVIKAN_SCAN_AVX2)
    if (haveAvx2()) return scanCandidatesWide(text, from, last, anchors, accept);
#endif
    return scanCandidates(text, from, last, anchors, accept);
}

}  // namespace

std::ptrdiff_t FindExact(std::string_view text, std::string_view pattern, std::ptrdiff_t from) {
    if (outside(text, from)) return -1;
    const std::size_t start = static_cast<std::size_t>(from), m = pattern.size();
    if (m == 0) return from;
    if (m > text.size() - start) return -1;
    cp932::CharStarts starts(text, start);
    return scanFor(text, start, text.size() - m, chooseAnchors(pattern, false), [&](std::size_t c) {
        return std::memcmp(text.data() + c, pattern.data(), m) == 0 && starts.at(c);
    });
}

std::ptrdiff_t FindNoCase(std::string_view text, std::string_view pattern, std::ptrdiff_t from) {
    if (outside(text, from)) return -1;
    const std::size_t start = static_cast<std::size_t>(from), m = pattern.size();
    if (m == 0) return from;
    if (m > text.size() - start) return -1;
    return scanFor(text, start, text.size() - m, chooseAnchors(pattern, true),
                   [&](std::size_t c) { return equalNoCase(text.data() + c, pattern); });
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
    if (outside(text, from)) return -1;
    cp932::CharStarts starts(text, static_cast<std::size_t>(from));
    const char* base = text.data();
    for (std::size_t at = static_cast<std::size_t>(from); at < text.size(); ++at) {
        const void* hit = std::memchr(base + at, c, text.size() - at);
        if (!hit) return -1;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (starts.at(at)) return static_cast<std::ptrdiff_t>(at);
    }
    return -1;
}

}  // namespace sorvikan::site
