/*
 * Checks ElementScanner. On each call it hands back the next whole element whose opening tag
 * begins with the given name, starting from a given offset. It counts nested openings, so an inner
 * element does not end the outer one. Names match with case ignored and as a prefix. A missing
 * closing tag, or a missing '>' after it, yields nothing. A recursive reference checks the scanner
 * on random tag soup.
 */
#include "site/element_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

// Gathers the elements in page order, stopping at the first call that finds none.
std::vector<std::string> allElements(const std::string& page, std::string_view tag,
                                     std::int32_t start = 0) {
    ElementScanner scanner(page, start, tag);
    std::vector<std::string> found;
    std::string element;
    while (scanner.NextElement(element)) found.push_back(element);
    return found;
}

TEST(ElementScanner, Elements) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string page, tag;
        V expected;
    } cases[] = {
        {"nested table stays inside, next table is separate",
         "<p><table a><tr><td><table b><tr></tr></table></td></tr></table>x<TABLE c></TABLE>",
         "table",
         V{"<table a><tr><td><table b><tr></tr></table></td></tr></table>", "<TABLE c></TABLE>"}},
        {"two nested siblings", "<t><t>1</t><t>2</t></t><t>3</t>", "t",
         V{"<t><t>1</t><t>2</t></t>", "<t>3</t>"}},
        {"deeper nesting", "<t><t><t></t></t><t></t></t>", "t", V{"<t><t><t></t></t><t></t></t>"}},
        {"prefix match of the name", "<tablex></tablex>", "table", V{"<tablex></tablex>"}},
        {"closing tag missing", "<td>a<td>b</td>", "td", V{}},
        {"no '>' after the closing tag", "<td>a</td", "td", V{}},
        {"no element", "<p>text</p>", "td", V{}},
        {"empty page", "", "td", V{}},
    };
    for (const auto& c : cases) EXPECT_EQ(allElements(c.page, c.tag), c.expected) << c.what;
}

// Starting at 1 skips the opening at 0, so the first match is the second "<b>", which ends at 16
// after two 8-character elements. The unclosed third element fails and leaves both pos() and the
// output string as they were.
TEST(ElementScanner, StartsAtTheGivenPositionAndStaysOnFailure) {
    const std::string page = "<b>1</b><b>2</b><b>3";
    ElementScanner scanner(page, 1, "b");
    std::string element;
    ASSERT_TRUE(scanner.NextElement(element));
    EXPECT_EQ(element, "<b>2</b>");
    EXPECT_EQ(scanner.pos(), 16);
    EXPECT_FALSE(scanner.NextElement(element));
    EXPECT_EQ(scanner.pos(), 16);
    EXPECT_EQ(element, "<b>2</b>");
}

// A hostile page must neither exhaust the stack nor take quadratic time.
TEST(ElementScanner, DeepNesting) {
    // The open-only page has no matching close at any level and must fail; the closed page is a
    // single element covering every byte.
    const int depth = 200000;
    std::string open, close;
    for (int i = 0; i < depth; ++i) open += "<div>";
    for (int i = 0; i < depth; ++i) close += "</div>";
    std::string element;
    ElementScanner unclosed(open, 0, "div");
    EXPECT_FALSE(unclosed.NextElement(element));
    const std::string page = open + close;
    ElementScanner closed(page, 0, "div");
    ASSERT_TRUE(closed.NextElement(element));
    EXPECT_EQ(element.size(), page.size());
}

// The element end as a recursion over nested runs, step for step the way it was first
// described; the scanner counts nesting instead and must end every element at the same place.
std::ptrdiff_t elementEndRef(std::string_view t, const std::string& op, const std::string& cl,
                             std::ptrdiff_t o, int wanted) {
    // i counts the elements closed so far and b is where the current one opens. With wanted 1 the
    // call stops after the first element. The nested call with wanted 0 goes on through a run of
    // siblings and returns where that run ends. Trace "<t><t>1</t><t>2</t></t>": the inner run
    // from 3 ends at 19, the next "</t" is at 19 and its '>' at 22, so the element ends at 23.
    int i = 0;
    std::ptrdiff_t b = o;
    for (;;) {
        std::ptrdiff_t from = b + static_cast<std::ptrdiff_t>(op.size());
        std::ptrdiff_t k = FindNoCase(t, cl, from);
        if (k < 0) return -1;
        std::ptrdiff_t n = FindNoCase(t, op, from);
        if (n >= 0 && n < k) {
            std::ptrdiff_t end = elementEndRef(t, op, cl, n, 0);
            if (end < 0) return -1;
            k = FindNoCase(t, cl, end);
            if (k < 0) return -1;
        }
        std::ptrdiff_t e = FindChar(t, '>', k);
        if (e < 0) return -1;
        ++i;
        if (wanted > 0 && i >= wanted) return e + 1;
        std::ptrdiff_t next = FindNoCase(t, op, e);
        // A run of siblings ends when no further opening follows, or when a closing comes first,
        // since that closing belongs to the enclosing element.
        if (next < 0 || FindNoCase(t, cl, e) < next) return e + 1;
        b = next;
    }
}

TEST(ElementScanner, AgreesWithRecursiveDescriptionOnTagSoup) {
    const char* pieces[] = {"<t>", "</t>", "<T x>", "</T>", "<tx>", "</t", ">", "a", "<", " "};
    // A fixed seed gives the same pages on every run. The pieces mix cases, a longer name, a
    // closing without '>' and stray characters.
    std::mt19937 rng(99);
    for (int round = 0; round < 20000; ++round) {
        std::string page;
        for (std::size_t n = rng() % 14; n > 0; --n) page += pieces[rng() % std::size(pieces)];
        // Only "<t" is searched, so "<tx>" opens an element too, as the prefix case above expects.
        std::ptrdiff_t o = FindNoCase(page, "<t", 0);
        std::ptrdiff_t expected = o < 0 ? -1 : elementEndRef(page, "<t", "</t", o, 1);
        ElementScanner scanner(page, 0, "t");
        std::string element;
        bool found = scanner.NextElement(element);
        // The scanner must fail exactly where the reference gives -1, and otherwise cut the same
        // text from the opening to the end.
        ASSERT_EQ(found, expected >= 0) << page;
        if (found) {
            ASSERT_EQ(element, page.substr(o, expected - o)) << page;
        }
    }
}

}  // namespace
}  // namespace sorvikan::site
