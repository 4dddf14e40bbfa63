/*
 * Checks ASCII-only case folding and trimming of a chosen blank set from both ends, leaving inner
 * blanks alone.
 */
#include "core/ascii_text.h"

#include <gtest/gtest.h>

namespace sorvikan::core {
namespace {

TEST(AsciiText, CaseFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(equalsNoCase("Set-Cookie", "set-cookie"));
    EXPECT_FALSE(equalsNoCase("Set-Cookie", "set-cookie2"));
    EXPECT_FALSE(equalsNoCase("a", ""));
    EXPECT_EQ(lowerAsciiCopy("Max-Age=60"), "max-age=60");
    // Bytes above 0x7F never fold, whatever the locale would say of them.
    EXPECT_FALSE(equalsNoCase("\xC4", "\xE4"));
}

TEST(AsciiText, TrimsTheNamedBlanksAtBothEnds) {
    struct Case {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } cases[] = {
        {" \tname\t ", kSpaceTab, "name"},         {"value\r\n", kSpaceTab, "value\r\n"},
        {"\r\n value \r\n", kLineBlanks, "value"}, {"  ", kSpaceTab, ""},
        {"in side", kSpaceTab, "in side"},
    };
    // kSpaceTab leaves \r\n in place while kLineBlanks removes it along with the spaces; all-blank
    // text trims to empty.
    for (const Case& c : cases) EXPECT_EQ(trimmed(c.text, c.blanks), c.trimmed) << c.text;
}

}  // namespace
}  // namespace sorvikan::core
