/*
 * Checks PageCursor, a position over a page of CP932 bytes that searches forward and back for
 * markers and pulls out the text between tags. A table-driven test runs each operation from a set
 * start position and compares the answer, the new position and the output string. A second test
 * chains failed and successful lookups from one place. A third drives the operations with
 * pseudo-random pages and positions from a fixed seed, and checks that success keeps the position
 * inside the page and failure leaves it unchanged.
 */
#include "site/page_cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "../support/cp932_text.h"
#include "core/cp932_literal.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

using test::sj;

// Every operation, on success and on failure: the answer, the position afterwards and what it
// handed out (failures must leave both the position and, where the rule allows, out alone).
TEST(PageCursor, Operations) {
    using Op = std::function<bool(PageCursor&, std::string&)>;
    // The label fills the first cell and the price sits between blanks in the next one. FindText
    // must go past the closing and opening tags to reach ' 1,200円 ' and trim it, ending on the
    // last </td>, five bytes from the end.
    const std::string price =
        "<td>" + sj("現在の価格："_sj) + "</td><td> 1,200" + sj("円"_sj) + " </td>";
    // After the bold label come a one-space run, then a two-space run inside <i>, then ID1. The
    // blank runs are passed over and the cursor stops on the final </b>, four bytes from the end.
    const std::string auction = "<b>" + sj("オークション"_sj) + "</b> <br> <i>  </i>ID1</b>";
    struct Case {
        // Shown after a failed expectation so the failing case can be told apart.
        const char* what;
        // Pages that mix a two-byte character with ASCII check that markers match only where a
        // character starts: in ア followed by A, the hit for 'A' is at 2, not inside the character.
        std::string page;
        // Makes searches on that cursor ignore case; FindText ignores case even when this is
        // false, as one case shows.
        bool noCase;
        // Handed to SetPos and may lie outside the page: from -1, or from past the end, the
        // searches fail and the position stays as set.
        std::int32_t start;
        // Gets the cursor and the output string; operations that return no text ignore the second
        // argument.
        Op op;
        bool ok;
        // Find stops at the start of the marker (2 in 'ab<td>x') or, when told to skip, just after
        // it (6). Between stops just after the closing marker (12 in 'x<b>bold</b>y'). NextText,
        // FindText and TagText stop on the '<' after the text they return, or at the page end.
        std::int32_t pos;
        // The trimmed text: '<td> 12 </td>' gives '12'. The NextText case starting at 1 passes the
        // rest of 'in run', then the blank runs ' ' and '\r\n', returns 'text' and stops on '<c>'
        // at 25.
        std::string out;
    } cases[] = {
        {"find lands on the marker", "ab<td>x", false, 0,
         [](auto& c, auto&) { return c.Find("<td>"); }, true, 2, "-"},
        {"find skips past", "ab<td>x", false, 0,
         [](auto& c, auto&) { return c.Find("<td>", true); }, true, 6, "-"},
        {"find from the position", "<td>a<td>b", false, 1,
         [](auto& c, auto&) { return c.Find("<td>"); }, true, 5, "-"},
        {"failed find stays", "ab<td>x", false, 1, [](auto& c, auto&) { return c.Find("<th>"); },
         false, 1, "-"},
        {"case-sensitive cursor", "<TD>", false, 0, [](auto& c, auto&) { return c.Find("<td>"); },
         false, 0, "-"},
        {"no-case cursor", "x<TD>", true, 0, [](auto& c, auto&) { return c.Find("<td>"); }, true, 1,
         "-"},
        {"marker inside a character is no hit", sj("ア"_sj) + "A", false, 0,
         [](auto& c, auto&) { return c.Find("A"); }, true, 2, "-"},
        {"position past the end", "abc", false, 4, [](auto& c, auto&) { return c.Find(""); }, false,
         4, "-"},
        {"negative position", "abc", false, -1, [](auto& c, auto&) { return c.Find("a"); }, false,
         -1, "-"},
        {"find back", "<a>x<a>y", false, 7, [](auto& c, auto&) { return c.FindBack("<a>"); }, true,
         4, "-"},
        {"find back starts before the position", "<a>x<a>y", false, 4,
         [](auto& c, auto&) { return c.FindBack("<a>"); }, true, 0, "-"},
        {"find back at 0", "<a>", false, 0, [](auto& c, auto&) { return c.FindBack("<a>"); }, false,
         0, "-"},
        {"find back from past the end", "<a>", false, 4,
         [](auto& c, auto&) { return c.FindBack("<a>"); }, false, 4, "-"},
        {"find back without case", "<A>x", true, 3,
         [](auto& c, auto&) { return c.FindBack("<a>"); }, true, 0, "-"},
        {"between", "x<b>bold</b>y", false, 0,
         [](auto& c, auto& o) { return c.Between("<b>", "</b>", o); }, true, 12, "bold"},
        {"between without closing", "x<b>bold<b>y", false, 0,
         [](auto& c, auto& o) { return c.Between("<b>", "</b>", o); }, false, 0, "-"},
        {"between without opening", "x</b>", false, 0,
         [](auto& c, auto& o) { return c.Between("<b>", "</b>", o); }, false, 0, "-"},
        {"between empty", "<b></b>", false, 0,
         [](auto& c, auto& o) { return c.Between("<b>", "</b>", o); }, true, 7, ""},
        {"next text skips the run it starts in and blank runs", "in run<a> <b>\r\n</b> text <c>",
         false, 1, [](auto& c, auto& o) { return c.NextText(o); }, true, 25, "text"},
        {"next text without a later run", "a<b> </b>", false, 0,
         [](auto& c, auto& o) { return c.NextText(o); }, false, 0, "-"},
        {"next text at the end", "<b>x<", false, 5, [](auto& c, auto& o) { return c.NextText(o); },
         false, 5, "-"},
        {"find text ignores case on a case-sensitive cursor", "<TD>Price</TD><td>500</td>", false,
         0, [](auto& c, auto& o) { return c.FindText("<td>price", o); }, true, 21, "500"},
        {"find text after a marker ending inside a run", price, false, 0,
         [](auto& c, auto& o) { return c.FindText(">現在の価格："_sj, o); }, true,
         static_cast<std::int32_t>(price.size() - 5), "1,200" + sj("円"_sj)},
        {"find text after a marker ending before a closing tag", auction, false, 0,
         [](auto& c, auto& o) { return c.FindText(">オークション<"_sj, o); }, true,
         static_cast<std::int32_t>(auction.size() - 4), "ID1"},
        {"find text without the marker", "<a>x</a>", false, 0,
         [](auto& c, auto& o) { return c.FindText("<b>", o); }, false, 0, "-"},
        {"find text without text after it", "<a>x</a><b></b>", false, 2,
         [](auto& c, auto& o) { return c.FindText("<b>", o); }, false, 2, "-"},
        {"tag text", "<td> 12 </td>", false, 0, [](auto& c, auto& o) { return c.TagText(o); }, true,
         8, "12"},
        {"tag text of an empty element", "x<td></td>", false, 0,
         [](auto& c, auto& o) { return c.TagText(o); }, true, 5, ""},
        {"tag text to the end", "<td>tail ", false, 0,
         [](auto& c, auto& o) { return c.TagText(o); }, true, 9, "tail"},
        {"tag text without a tag", "plain", false, 0, [](auto& c, auto& o) { return c.TagText(o); },
         false, 0, "-"},
        {"skip back", "abcdef", false, 4,
         [](auto& c, auto&) {
             // 4 - 3 = 1; Skip returns nothing, so the lambda reports success itself.
             c.Skip(-3);
             return true;
         },
         true, 1, "-"},
        {"skip cannot overflow", "abc", false, 0x7FFFFFF0,
         [](auto& c, auto&) {
             // 0x7FFFFFF0 twice is past the 32-bit range; the position is held at 0x7FFFFFFF
             // instead of wrapping negative. The Find that follows fails from there and leaves it
             // in place.
             c.Skip(0x7FFFFFF0);
             return !c.Find("a");
         },
         true, 0x7FFFFFFF, "-"},
    };
    // Each case builds a fresh cursor, so no position carries over from the case before.
    for (const auto& c : cases) {
        PageCursor cursor(c.page, c.noCase);
        cursor.SetPos(c.start);
        // Seeded with '-' so that any write, even of an empty string, shows up against a case that
        // expects none.
        std::string out = "-";
        EXPECT_EQ(c.op(cursor, out), c.ok) << c.what;
        EXPECT_EQ(cursor.pos(), c.pos) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// A reader tries alternative markers from the same place and then goes on.
TEST(PageCursor, AlternativesFromOnePlace) {
    // Two rows of label and value cells; the labels are tried from the position just after the
    // first <tr>.
    const std::string page =
        sj("<tr><td>残り時間</td><td>3日</td></tr><tr><td>入札件数</td><td>7</td>"_sj);
    PageCursor cursor(page);
    std::string value;
    ASSERT_TRUE(cursor.Find("<tr>"_sj, true));
    // A failed lookup of a label the page lacks, and a failed Between over header cells it does
    // not use, must leave the position where Find put it. Otherwise the next label would be
    // searched for from the wrong place.
    EXPECT_FALSE(cursor.FindText("終了日時"_sj, value));
    EXPECT_FALSE(cursor.Between("<th>"_sj, "</th>"_sj, value));
    // The value is the next text after the label, here the second cell of the row.
    ASSERT_TRUE(cursor.FindText("残り時間"_sj, value));
    EXPECT_EQ(value, sj("3日"_sj));
    // The search goes on from where the last FindText left the cursor, crossing into the second
    // row.
    ASSERT_TRUE(cursor.FindText("入札件数"_sj, value));
    EXPECT_EQ(value, "7");
}

// Whatever the page holds and wherever the position is, every operation either moves the
// position within the page or leaves it alone.
TEST(PageCursor, ArbitraryPagesAndPositions) {
    // Markup characters, blanks, a newline and bytes above 0x7F, so non-ASCII bytes turn up in any
    // order, including at the very end of a page.
    const char alphabet[] = {'<', '>', '/', 'a', 'B', ' ', '\n', '\x81', '\x83', '\x40', '\x8A'};
    // Includes an empty marker and a two-byte one made of the high bytes.
    const std::string_view markers[] = {"<a", ">", "a>", "\x81\x40", "", "B<"};
    // A fixed seed gives the same pages on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 5000; ++round) {
        std::string page;
        // Lengths from 0 to 59, so empty pages are covered too.
        for (std::size_t n = rng() % 60; n > 0; --n) page += alphabet[rng() % sizeof alphabet];
        // Half of the cursors ignore case.
        PageCursor cursor(page, rng() % 2);
        std::string out;
        for (int step = 0; step < 8; ++step) {
            // rng() % (size + 4) - 2 gives -2 to size + 1, so starts before the page and at or
            // past its end are tried along with every inside position; for a 10-byte page that is
            // -2 through 11.
            const std::int32_t before = static_cast<std::int32_t>(rng() % (page.size() + 4)) - 2;
            // The same cursor serves all eight steps, and SetPos puts each step at a known start.
            cursor.SetPos(before);
            auto marker = [&] { return markers[rng() % std::size(markers)]; };
            bool ok = false;
            switch (rng() % 6) {
                case 0:
                    ok = cursor.Find(marker(), rng() % 2);
                    break;
                case 1:
                    ok = cursor.FindBack(marker());
                    break;
                case 2:
                    ok = cursor.Between(marker(), marker(), out);
                    break;
                case 3:
                    ok = cursor.NextText(out);
                    break;
                case 4:
                    ok = cursor.FindText(marker(), out);
                    break;
                default:
                    ok = cursor.TagText(out);
                    break;
            }
            // Success may leave the position anywhere from 0 to the page size, the end included.
            // Failure must leave exactly the start, even one outside the page.
            if (ok) {
                ASSERT_GE(cursor.pos(), 0) << page;
                ASSERT_LE(cursor.pos(), static_cast<std::int32_t>(page.size())) << page;
            } else {
                ASSERT_EQ(cursor.pos(), before) << page;
            }
        }
    }
}

}  // namespace
}  // namespace sorvikan::site
