/*
 * Checks prepareDisplayPage, which puts a BASE HREF line for the given address before the closing
 * head tag, cuts out the first table together with any table nested in it, and replaces three page
 * colours. Colour matching keeps case, so an upper-case colour stays and only the first six
 * letters of a longer lower-case run change.
 */
#include "site/display_page.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvikan::site {
namespace {

TEST(DisplayPage, Rewrites) {
    const std::string url = "http://page2.auctions.sorvikan.test/jp/auction/";
    const std::string base = "\r\n<BASE HREF=\"" + url + "\">\r\n";
    struct Case {
        std::string page, shown;
    } cases[] = {
        // The first table goes whole, nested table included; the second stays.
        {"<HTML><HEAD></HEAD><table a><table>x</table></TABLE>y<table>z</table>",
         "<HTML><HEAD>" + base + "</HEAD>y<table>z</table>"},
        {"<html><head><title>t</title></head><body>no table</body></html>",
         "<html><head><title>t</title>" + base + "</head><body>no table</body></html>"},
        {"<body bgcolor=#dcdcdc><font color=ffcc33>a</font><td bgcolor=\"#ffe566\">",
         "<body bgcolor=#ccccff><font color=46a3ff>a</font><td bgcolor=\"#46a3ff\">"},
        // Colours are replaced with case only.
        {"DCDCDC dcdcdcdc", "DCDCDC ccccffdc"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(prepareDisplayPage(c.page, url), c.shown) << c.page;
}

}  // namespace
}  // namespace sorvikan::site
