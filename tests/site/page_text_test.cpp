/*
 * Tests the text helpers used when reading pages: trimming, collapsing runs of one character,
 * cutting to a byte length at a character boundary, normalising blanks and entities, reading yen
 * amounts and counts, reading the site's dates, URL encoding, and FieldTokenizer's splitting. Each
 * test checks fixed inputs. Many hold two-byte characters whose second byte equals an ASCII
 * character, to show the helpers never act inside a character.
 */
#include "site/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/cp932_text.h"
#include "core/cp932_literal.h"
#include "site/field_tokenizer.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

using test::sj;

TEST(PageText, TrimCollapseTruncate) {
    EXPECT_EQ(TrimSpace(" \t\r\nab c\n "), "ab c");
    // Text that is all blanks trims to empty.
    EXPECT_EQ(TrimSpace(" \r\n"), "");
    EXPECT_EQ(TrimSpace("\vx\f"), "\vx\f");  // only the four characters

    // The third argument is the longest run kept: 1 turns each run of spaces into one, 2 shortens
    // '---' to '--', and 0 removes the character outright.
    EXPECT_EQ(CollapseRuns("a   b  c", ' ', 1), "a b c");
    EXPECT_EQ(CollapseRuns("a---b", '-', 2), "a--b");
    EXPECT_EQ(CollapseRuns("a  b", ' ', 0), "ab");
    // "ー" (81 5B) and "ポ" (83 7C) end in the bytes of '[' and '|': no run starts inside them.
    EXPECT_EQ(CollapseRuns(sj("ポ|"_sj), '|', 0), sj("ポ"_sj));

    const std::string kanji = sj("漢"_sj);
    std::string text(999, 'x');
    text += kanji;  // its second byte is byte number 1000, counting from 0
    // Cutting at 1000 bytes would split the kanji held in bytes 999 and 1000, so the whole
    // character goes and 999 bytes remain. At 1001 it fits and the text is unchanged.
    EXPECT_EQ(TruncateBytes(text, 1000).size(), 999u);
    EXPECT_EQ(TruncateBytes(text, 1001), text);
    // With a limit of 3, the second two-byte kanji would end at byte 4, so only the first is kept.
    EXPECT_EQ(TruncateBytes(kanji + kanji, 3), kanji);
    EXPECT_EQ(TruncateBytes("abc", 0), "");
}

TEST(PageText, NormalizeText) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a&nbsp;&nbsp;" + sj("　"_sj) + "b", "a b"},
        {"  a  \tb ", " a \tb "},
        {"&nbsp;", " "},
        {"&NBSP;", "&NBSP;"},
        {sj("＝"_sj) + "@", sj("＝"_sj) + "@"},  // 81 81 40: no full-width space inside
        {sj("全角　スペース"_sj), sj("全角 スペース"_sj)},
    };
    // Two &nbsp; and a full-width space become one space. Runs of plain spaces collapse but are
    // not trimmed, a tab is kept, and the entity is matched only in lower case.
    for (const auto& c : cases) EXPECT_EQ(NormalizeText(c.in), c.out) << c.in;

    std::string longText;
    // 700 copies of 'あ&nbsp;' are 5600 bytes; with each entity turned into a space they are still
    // 2100, past the length cap.
    for (int i = 0; i < 700; ++i) longText += sj("あ"_sj) + "&nbsp;";
    std::string normal = NormalizeText(longText);
    EXPECT_EQ(normal.size(), 999u);  // 333 times "あ " then "あ", whose second byte would be 1000
}

TEST(PageText, Numbers) {
    struct Case {
        std::string text;
        bool hasYen;
        std::int32_t yen, count;
    } cases[] = {
        {"1,200" + sj("円"_sj), true, 1200, 1200},
        {"1,200", false, -7, 1200},
        {" 12,345,678" + sj("円（税込）"_sj), true, 12345678, 12345678},
        {sj("円"_sj), true, 0, 0},
        {sj("現在"_sj) + "500" + sj("円"_sj), true, 0, 0},
        {"-50" + sj("円"_sj), true, -50, -50},
        {"99,999,999,999" + sj("円"_sj), true, 2147483647, 2147483647},
        {"", false, -7, 0},
        {"7" + sj("件"_sj), false, -7, 7},
    };
    // ParseYen answers true only when the text holds 円, and only then writes value; otherwise
    // value keeps its -7. ParseCount reads the same number whether or not 円 is present.
    for (const auto& c : cases) {
        std::int32_t value = -7;
        EXPECT_EQ(ParseYen(c.text, value), c.hasYen) << c.text;
        EXPECT_EQ(value, c.yen) << c.text;
        // Commas are skipped and a leading minus is kept. A number too large for 32 bits is held
        // at 2147483647, and text before the digits, as in 現在500円, gives 0.
        EXPECT_EQ(ParseCount(c.text), c.count) << c.text;
    }
}

TEST(PageText, SiteDate) {
    // The date text has no year, so the year comes from now. January seen on 28 December 2024 goes
    // to 2025, November seen on 1 March 2024 goes back to 2023, and November seen in July stays in
    // 2024. Three numbers, numbers joined to the next one, 30 February or an invalid now all fail.
    struct Case {
        const char* what;
        std::string text;
        core::OleDate now;
        bool ok;
        core::OleDate expected;
    } cases[] = {
        {"same year", sj("5月 20日 13時 05分"_sj), core::OleDate::fromParts(2024, 5, 1), true,
         core::OleDate::fromParts(2024, 5, 20, 13, 5)},
        {"January seen in December", sj("1月 5日 22時 30分"_sj),
         core::OleDate::fromParts(2024, 12, 28), true,
         core::OleDate::fromParts(2025, 1, 5, 22, 30)},
        {"November seen in March", sj("11月 5日 22時 30分"_sj),
         core::OleDate::fromParts(2024, 3, 1), true, core::OleDate::fromParts(2023, 11, 5, 22, 30)},
        {"November seen in July", sj("11月 5日 0時 0分"_sj), core::OleDate::fromParts(2024, 7, 1),
         true, core::OleDate::fromParts(2024, 11, 5)},
        {"three numbers", sj("1月 5日 22時"_sj), core::OleDate::fromParts(2024, 3, 1), false, {}},
        {"run together",
         sj("01月05日 22時30分"_sj),
         core::OleDate::fromParts(2024, 3, 1),
         false,
         {}},
        {"no such day", sj("2月 30日 1時 0分"_sj), core::OleDate::fromParts(2024, 3, 1), false, {}},
        {"no clock", sj("2月 3日 1時 0分"_sj), core::OleDate::invalid(), false, {}},
    };
    for (const auto& c : cases) {
        // out starts at a value no case produces, so a failed parse that wrote anything would
        // show.
        const core::OleDate untouched(1234.5);
        core::OleDate out = untouched;
        EXPECT_EQ(ParseSiteDate(c.text, out, c.now), c.ok) << c.what;
        EXPECT_EQ(out, c.ok ? c.expected : untouched) << c.what;
    }
}

TEST(PageText, UrlEncode) {
    // A space becomes '+' and ':' is percent-encoded, while '/' and '.' pass through; tab and
    // newline also become '+'.
    EXPECT_EQ(UrlEncode("a b:c/d.e"), "a+b%3Ac/d.e");
    EXPECT_EQ(UrlEncode("x\t\ny"), "x++y");
    // '~', '-' and '_' are encoded too, with upper-case hex digits.
    EXPECT_EQ(UrlEncode("&=?%+~-_"), "%26%3D%3F%25%2B%7E%2D%5F");
    EXPECT_EQ(UrlEncode(sj("ア"_sj)), "%83%41");  // the second byte too, though it is an 'A'
    EXPECT_EQ(UrlEncode("\xFF"), "%FF");
}

TEST(FieldTokenizer, Tokens) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text, delimiters;
        V tokens;
    } cases[] = {
        {"1 5  22 30", " ", V{"1", "5", "22", "30"}},
        {"  lead and trail  ", " ", V{"lead", "and", "trail"}},
        {"", " ", V{}},
        {"   ", " ", V{}},
        {"a,b c", ", ", V{"a", "b", "c"}},
        {"a b,c", ", ", V{"a b", "c"}},  // ',' is tried first and wins over the nearer ' '
        {"a b c", ",", V{"a b c"}},
        {sj("ポ|ア"_sj), "|", V{sj("ポ"_sj), sj("ア"_sj)}},
    };
    // NextToken answers false once nothing is left. Blank fields around or between delimiters give
    // no token, so blank text gives none, and the '|' that ends ポ is not taken as a delimiter.
    for (const auto& c : cases) {
        FieldTokenizer tokenizer(c.text);
        V tokens;
        while (tokenizer.NextToken(c.delimiters)) tokens.push_back(tokenizer.token());
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

}  // namespace
}  // namespace sorvikan::site
