/*
 * Checks the searches of code page 932 text against plain reference searches, first on hand-picked
 * edge cases and then on 20000 random texts. The references spell out what each search must
 * answer. FindExact accepts only character starts, counted from `from`. FindNoCase accepts any
 * byte offset and folds ASCII letters only in one-byte pattern characters. FindBackward's exact
 * mode needs a character start counted from the text's beginning. FindAnyOf tests only the first
 * byte of each character.
 */
#include "site/sjis_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
namespace cp932 = core::cp932;

// Plain character-by-character searches: slow, but obviously what the fast ones must answer.
std::ptrdiff_t exactRef(std::string_view t, std::string_view p, std::ptrdiff_t from) {
    // A start below zero or past the end finds nothing. A start equal to the size is allowed, so
    // an empty pattern can still match there.
    if (from < 0 || static_cast<std::size_t>(from) > t.size()) return -1;
    // Character starts are counted from `from`, not from the text's beginning: in 81 81 40
    // searched from 1, the 81 40 at offset 1 counts as a character, which is the "counted from
    // from" case.
    for (std::size_t i = from; i + p.size() <= t.size(); i += cp932::charLength(t, i)) {
        if (t.compare(i, p.size(), p) == 0) return i;
        if (i == t.size()) break;
    }
    return -1;
}

// Compares `p` with `t` at byte offset `at`, one pattern character at a time, and the caller makes
// sure `p` fits. Characters are measured in the pattern. A two-byte character must match byte for
// byte, so its second byte is never folded even when it looks like a letter.
bool equalNoCaseRef(std::string_view t, std::size_t at, std::string_view p) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < p.size();) {
        std::size_t len = cp932::charLength(p, i);
        for (std::size_t k = i; k < i + len; ++k) {
            char a = t[at + k], b = p[k];
            if (len == 1 ? fold(a) != fold(b) : a != b) return false;
        }
        i += len;
    }
    return true;
}

std::ptrdiff_t noCaseRef(std::string_view t, std::string_view p, std::ptrdiff_t from) {
    if (from < 0 || static_cast<std::size_t>(from) > t.size()) return -1;
    // Every byte offset is tried, not only character starts. So in 83 41 41 the pattern "A"
    // matches at 1, inside the two-byte character, which is what the "second byte is not a start"
    // case expects.
    for (std::size_t i = from; i + p.size() <= t.size(); ++i)
        if (equalNoCaseRef(t, i, p)) return i;
    return -1;
}

std::ptrdiff_t backwardRef(std::string_view t, std::string_view p, std::ptrdiff_t from,
                           bool noCase) {
    // Marks each character start counted from offset 0, plus the end position. Only the exact mode
    // looks at these marks.
    std::vector<bool> start(t.size() + 1, false);
    for (std::size_t i = 0; i <= t.size(); i += i < t.size() ? cp932::charLength(t, i) : 1)
        start[i] = true;
    // An empty pattern matches at `from` clamped to the size, for example from 9 on "abc" gives 3,
    // while a negative `from` gives -1.
    if (p.empty()) return from < 0 ? -1 : std::min<std::ptrdiff_t>(from, t.size());
    // Scans downward, skipping candidates where the pattern would run past the end. For 41 83 41
    // and "A" from 2, offset 2 matches byte for byte but is no character start, so the answer is
    // 0.
    for (std::ptrdiff_t c = std::min<std::ptrdiff_t>(from, t.size()); c >= 0; --c) {
        if (c + p.size() > t.size()) continue;
        if (noCase ? equalNoCaseRef(t, c, p) : (t.compare(c, p.size(), p) == 0 && start[c]))
            return c;
    }
    return -1;
}

std::ptrdiff_t anyOfRef(std::string_view t, std::string_view set, std::ptrdiff_t from) {
    if (from < 0 || set.empty()) return -1;
    // Only the first byte of each character is checked against the set, so the 7C second byte of
    // "ポ" is never taken for '|'. A `from` past the end skips the loop and gives -1.
    for (std::size_t i = from; i < t.size(); i += cp932::charLength(t, i))
        if (set.find(t[i]) != std::string_view::npos) return i;
    return -1;
}

TEST(SjisSearch, EdgeCases) {
    const std::string a = "ア"_sj.data();   // 83 41: its second byte is 'A'
    const std::string eq = "＝"_sj.data();  // 81 81: its second byte is a first-byte value
    // Each row gives the text, pattern and `from`, then the expected FindExact and FindNoCase
    // results. The two differ where a match would start inside a two-byte character, which only
    // the no-case search accepts, or where ASCII case differs.
    struct Case {
        const char* what;
        std::string text, pattern;
        std::ptrdiff_t from, exact, noCase;
    } cases[] = {
        {"plain hit", "abcabc", "bc", 0, 1, 1},
        {"hit at from", "abcabc", "bc", 4, 4, 4},
        {"from past hit", "abcabc", "bc", 5, -1, -1},
        {"from at end", "abc", "c", 3, -1, -1},
        {"from past end", "abc", "", 4, -1, -1},
        {"negative from", "abc", "a", -1, -1, -1},
        {"empty pattern", "abc", "", 2, 2, 2},
        {"empty text", "", "a", 0, -1, -1},
        {"pattern longer than rest", "abc", "bcd", 1, -1, -1},
        {"case differs", "xTABLEx", "table", 0, -1, 1},
        {"second byte is not a start", a + "A", "A", 0, 2, 1},
        {"second byte looks like a first byte", eq + "\x40", "\x81\x40", 0, -1, 1},
        {"counted from from", "\x81\x81\x40", "\x81\x40", 1, 1, 1},
        {"two-byte letters keep their case", "ヂ"_sj.data(), a, 0, -1, -1},
        {"lone first byte at the end", "ab\x81", "\x81", 0, 2, 2},
        {"run of first bytes", "\x81\x81\x81\x81\x40", "\x81\x40", 0, -1, 3},
        {"run of first bytes from 1", "\x81\x81\x81\x81\x40", "\x81\x40", 1, 3, 3},
        {"marker with kanji", std::string("<td>") + "現在の価格："_sj.data(),
         "現在の価格："_sj.data(), 0, 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindExact(c.text, c.pattern, c.from), c.exact) << c.what;
        EXPECT_EQ(FindNoCase(c.text, c.pattern, c.from), c.noCase) << c.what;
    }
}

TEST(SjisSearch, BackwardAndAnyOf) {
    const std::string a = "ア"_sj.data();
    EXPECT_EQ(FindBackward("abcabc", "bc", 5, false), 4);
    EXPECT_EQ(FindBackward("abcabc", "bc", 3, false), 1);
    EXPECT_EQ(FindBackward("abcabc", "bc", 0, false), -1);
    EXPECT_EQ(FindBackward("abcabc", "BC", 5, false), -1);
    EXPECT_EQ(FindBackward("abcabc", "BC", 5, true), 4);
    EXPECT_EQ(FindBackward("abc", "a", -1, false), -1);
    EXPECT_EQ(FindBackward("A" + a, "A", 2, false), 0);  // the 'A' inside "ア" is skipped
    EXPECT_EQ(FindAnyOf("a,b c", " ,", 0), 1);
    EXPECT_EQ(FindAnyOf("a,b c", " ,", 2), 3);
    EXPECT_EQ(FindAnyOf(a + "|" + "ポ"_sj.data(), "|", 0), 2);  // "ポ" ends in 0x7C
    EXPECT_EQ(FindAnyOf("ポ"_sj.data(), "|x", 0), -1);
    EXPECT_EQ(FindAnyOf("abc", "", 0), -1);
    EXPECT_EQ(FindChar("ab>", '>', 3), -1);
}

// The fast searches against the plain ones on random text made of letters, markup and bytes
// that are first or second bytes of double-byte characters, where mistakes would hide.
TEST(SjisSearch, AgreesWithCharacterByCharacterSearch) {
    // 81, 83 and E0 are first bytes of two-byte characters, and several other entries can be
    // second bytes. Random mixes of them put character boundaries in every awkward place.
    const char alphabet[] = {'a',    'A',    'b',    '<',    '>',    ' ',
                             '\x81', '\x83', '\x40', '\xE0', '\xA0', '|'};
    // The fixed seed makes every run test the same cases, so a failure repeats.
    std::mt19937 rng(1234);
    auto pick = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % sizeof alphabet];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text = pick(rng() % 80);  // long enough for the 16-byte blocks
        // Half the patterns are cut from the text, up to 4 bytes and shorter at its end, so hits
        // are frequent. The rest are 0 to 3 random bytes that mostly miss.
        std::string pattern = rng() % 2 && !text.empty()
                                  ? text.substr(rng() % text.size(), rng() % 5)
                                  : pick(rng() % 4);
        // `from` runs from -1 to size+1, covering a negative start, the end itself and one past
        // it.
        std::ptrdiff_t from = static_cast<std::ptrdiff_t>(rng() % (text.size() + 3)) - 1;
        // The trace prints the inputs of the first disagreement, and ASSERT stops the whole loop
        // there.
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text) << " pattern "
                                        << testing::PrintToString(pattern) << " from " << from);
        ASSERT_EQ(FindExact(text, pattern, from), exactRef(text, pattern, from));
        ASSERT_EQ(FindNoCase(text, pattern, from), noCaseRef(text, pattern, from));
        ASSERT_EQ(FindBackward(text, pattern, from, false),
                  backwardRef(text, pattern, from, false));
        ASSERT_EQ(FindBackward(text, pattern, from, true), backwardRef(text, pattern, from, true));
        // Sets of 0 to 2 bytes, the empty one included, since FindAnyOf must give -1 for it.
        std::string set = pick(rng() % 3);
        ASSERT_EQ(FindAnyOf(text, set, from), anyOfRef(text, set, from));
    }
}

}  // namespace
}  // namespace sorvikan::site
