/*
 * Checks the CP932 helpers against the system iconv, which serves as the reference converter:
 * lead-byte classification over all 256 byte values, key ordering, decoding of every two-byte code
 * iconv accepts, round trips and substitution of input that cannot be encoded or is broken, and
 * literals turned into CP932 at compile time. iconvConvert is shared by the decoding, round-trip
 * and literal tests.
 */
#include "core/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace literals;

// Converts in one iconv call into a buffer of four bytes per input byte plus 16, and gives the
// text "<error>" when the call fails, which callers compare against to skip codes iconv refuses. A
// failed open is recorded as a test failure.
std::string iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size(), dstLeft = out.size();
    char* dst = out.data();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "<error>";
    // dstLeft is what the call left unused, so this keeps only the bytes written.
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(Cp932, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        // Lead bytes are 0x81–0x9F and 0xE0–0xFC; going over all 256 values also checks the edges
        // 0x80, 0xA0, 0xDF and 0xFD.
        bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(cp932::isLeadByte(static_cast<unsigned char>(b)), expected) << b;
    }
}

TEST(Cp932, KeyOrder) {
    struct Case {
        std::string a, b;
        int expected;
    } cases[] = {
        {"", "", 0},
        {"a", "", 1},
        {"ab", "abc", -1},
        {"abc", "abd", -1},
        {"\xDF", "\x81\x40", -1},  // half-width katakana before any double-byte character
        {"z", "\x81\x40", -1},
        {"\x88\x9F", "\x88\xA0", -1},  // trail byte decides
        {"\x88\x9F", "\x89\x40", -1},  // lead byte decides
        {"\x81\x7C", "\x81", 1},       // a lone lead byte at the end counts as itself
        {"\x81", "\x80", 1},
    };
    // Each pair is checked both ways, so compare must give the negated result when swapped: "a"
    // against "" is 1, "" against "a" is -1, and two empty strings are 0 both ways.
    for (const auto& c : cases) {
        EXPECT_EQ(cp932::compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(cp932::compare(c.b, c.a), -c.expected);
    }
}

// The tables come from iconv; every code that iconv decodes must come out the same way here.
TEST(Cp932, DecodingAgreesWithIconvForEveryCode) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            std::string s{char(lead), char(trail)};
            std::string expected = iconvConvert("UTF-8", "CP932", s);
            // Codes iconv cannot decode are skipped rather than compared.
            if (expected == "<error>") continue;
            ASSERT_EQ(cp932::toUtf8(s), expected) << std::hex << lead << trail;
            ++checked;
        }
    }
    // Skipping refused codes must not hide a broken table, so most of the roughly 7,400 lead and
    // trail pairs have to be checked.
    EXPECT_GT(checked, 7000);
}

TEST(Cp932, RoundTripsAndSubstitutes) {
    const std::string utf8 = "落札者：ｶﾀｶﾅ ～①Ⅰ＼abc";
    auto sjis = cp932::fromUtf8Strict(utf8);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(*sjis, iconvConvert("CP932", "UTF-8", utf8));
    EXPECT_EQ(cp932::toUtf8(*sjis), utf8);

    // The strict form refuses the whole string when one character has no CP932 code, where
    // fromUtf8 puts one '?' in its place.
    EXPECT_FALSE(cp932::fromUtf8Strict("emoji \xF0\x9F\x98\x80"));
    EXPECT_EQ(cp932::fromUtf8("a\xF0\x9F\x98\x80"
                              "b"),
              "a?b");
    // A lead byte followed by a byte that cannot continue it gives one '?', and the following '('
    // is still read as itself.
    EXPECT_EQ(cp932::fromUtf8("a\xC3(b"), "a?(b");         // broken sequence
    EXPECT_EQ(cp932::fromUtf8("\xC0\xAF"), "??");          // overlong '/' is refused
    EXPECT_EQ(cp932::toUtf8("\xA0"), "\xEF\xBF\xBD");      // no character at 0xA0
    EXPECT_EQ(cp932::toUtf8("ab\x81"), "ab\xEF\xBF\xBD");  // cut double-byte character
    EXPECT_EQ(cp932::fromUtf16(u"日本x"), "\x93\xFA\x96\x7Bx");
}

TEST(Cp932, LiteralsBecomeCp932AtCompileTime) {
    // The marker is ">" plus four double-byte characters, 1 + 4 × 2 = 9 bytes, and the
    // static_assert proves the size is known at compile time.
    constexpr std::string_view marker = ">落札者："_sj;
    static_assert(marker.size() == 9);
    EXPECT_EQ(std::string(marker), iconvConvert("CP932", "UTF-8", ">落札者："));
    EXPECT_EQ(marker.data()[marker.size()], '\0');
    EXPECT_EQ(std::string("abc"_sj), "abc");
    EXPECT_EQ(std::string("ｱ"_sj), "\xB1");
}

}  // namespace
}  // namespace sorvikan::core
