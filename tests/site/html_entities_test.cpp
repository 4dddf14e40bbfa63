/*
 * Checks that HTML character references become code page 932 text, first through decodeEntities
 * alone and then through each page reader. Every reader must hand back link addresses and shown
 * texts with references already resolved. Pages and expected results are written in UTF-8,
 * converted for the readers and converted back for comparison, so failures print readable text.
 */
#include "core/html_entities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/ole_date.h"
#include "site/bid_log_reader.h"
#include "site/bid_page_reader.h"
#include "site/item_page_reader.h"
#include "site/listing_page_reader.h"
#include "site/login_page_reader.h"
#include "site/pirate_report_job.h"
#include "site/seller_rating_reader.h"
#include "site/thumbnail_picker.h"
#include "site/watch_list_reader.h"

namespace sorvikan::site {
namespace {

// Pages and expected texts are written in UTF-8 here and compared as the engine holds them.
std::string sj(std::string_view utf8) {
    return core::cp932::fromUtf8(utf8);
}

// A fixed reading time, passed to the readers that take dates from a page, so their results do not
// depend on when the test runs.
core::OleDate december() {
    return core::OleDate::fromParts(2026, 12, 20, 12, 0, 0);
}

// Decimal and hex numbers, with x or X, decode like the named forms. A number's digits may end
// without ';' ("&#66C" gives "B" then "C"), while a name needs its ';'. Each reference that names
// no character, or no CP932 character, becomes one 〓. Line feed and tab references become spaces.
// Output is not decoded again, so "&amp;amp;" leaves "&amp;".
TEST(HtmlEntities, DecodesReferencesIntoCp932) {
    struct Case {
        const char* written;
        std::string meant;  // UTF-8
    };
    const Case cases[] = {
        {"a&amp;b=21", "a&b=21"},
        {"&lt;DVD&gt; &quot;x&quot; &#39;y&apos;", "<DVD> \"x\" 'y'"},
        {"&#12354;&#x3044;&#X3046;", "あいう"},
        {"A&#66C", "ABC"},
        {"&nbsp;", " "},
        // CP932 has no form for these; a zero, a surrogate and a number past the last code
        // point name no character at all.
        {"&#x1F600;&#0;&#xD800;&#99999999999999999999;", "〓〓〓〓"},
        {"a&#10;b&#9;c", "a b c"},
        // Kept as written: a stray ampersand, an unknown name, a name without its ';', an
        // empty number.
        {"R&D &copy; &amp &#; &#x;", "R&D &copy; &amp &#; &#x;"},
        {"&amp;amp;", "&amp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(core::decodeEntities(c.written), sj(c.meant));
    }
    // A double-byte character whose second byte is a letter stays whole.
    EXPECT_EQ(core::decodeEntities(sj("ソ&amp;表")), sj("ソ&表"));
}

// Every reader takes addresses and shown texts as the page means them, whether the page wrote
// a character as itself or as an entity.
TEST(HtmlEntities, ReadersDecodeLinksAndTexts) {
    // Each case pairs a page with a function that runs one reader and picks one string out of its
    // result.
    struct Case {
        const char* name;
        std::string page;  // UTF-8
        std::function<std::string(const std::string&)> read;
        std::string expected;  // UTF-8
    };
    const core::SiteConfig site{};
    // One heading row and one entry row whose address, title and seller name each carry a
    // reference; the seller's &#95; must come back as an underscore.
    const std::string listingRows =
        "<table><tr><th>残り時間</th></tr>\n<tr><td><a "
        "href=\"http://page.auctions.sorvikan.test/jp/auction/e1?x=1&amp;y=2\">Tom &amp; Jerry "
        "&lt;DVD&gt;</a><br><small>出品者（評価）：<a href=\"/u\">a&#95;b</a>(5)</small></td></"
        "tr>\n</table>\n";
    // The search address lets the reader complete a relative next link with its host, as the first
    // case expects.
    auto listing = [&](const std::string& page) {
        return readListingPage(site, page, "http://search.sorvikan.test/jp/search?p=x");
    };
    // A breadcrumb table, a bold title, the seller table with highest bidder and region, and a
    // description table, all written with references. The expected description shows two &nbsp;
    // collapsing into one space, &#12288; becoming a plain space, and one space added at the end.
    const std::string itemPage =
        "<html><head></head><body>"
        "<TABLE><TR><TD><A href=\"/\">オークション</A> &gt; <A href=\"/c\">本&amp;雑誌</A> &gt; "
        "<A href=\"/c2\">&#x6F2B;画</A></TD></TR></TABLE>\n"
        "<TABLE><TR><TD><B>&quot;Tom&quot; &amp; Jerry &lt;DVD&gt;</B></TD></TR></TABLE>\n"
        "<TABLE><TR><TD><A href=\"/v\">違反商品の申告</A></TD></TR></TABLE>\n"
        "<TABLE><TR><TD>出品者（<SMALL>評価</SMALL>）：</TD><TD><A>s&#45;1</A> "
        "（<A>10</A>）</TD></TR>\n"
        "<TR><TD>最高額入札者：</TD><TD>b&amp;c</TD></TR>\n"
        "<TR><TD>出品地域：</TD><TD>東京&amp;大阪</TD></TR></TABLE>\n"
        "<A href=\"/q\">出品者への質問</A>\n"
        "<table><tr><td>説明 &lt;新品&gt; &amp;&nbsp;&nbsp;箱付き&#12288;です</td></tr></table>"
        "</body></html>";
    auto item = [&](const std::string& page) { return readItemPage(page, december()); };
    // One bid log line, dated without a year, whose bidder name holds &amp;.
    const std::string logHead =
        "<b>入札の記録：</b><br>\n[12月 25日 9時 30分] a&amp;b 入札。 1,200<br>\n</td>";

    const std::vector<Case> cases = {
        {"listing next link",
         listingRows + "<a href=\"/jp/search?p=x&amp;b=21&amp;n=20\">次の20件</a>",
         [&](const std::string& p) { return listing(p).next; },
         "http://search.sorvikan.test/jp/search?p=x&b=21&n=20"},
        {"listing next link written plainly",
         listingRows + "<a href=\"/jp/search?p=x&b=21\">次の20件</a>",
         [&](const std::string& p) { return listing(p).next; },
         "http://search.sorvikan.test/jp/search?p=x&b=21"},
        {"listing title", listingRows,
         [&](const std::string& p) { return listing(p).entries.at(0).Title; }, "Tom & Jerry <DVD>"},
        {"listing auction ID and seller", listingRows,
         [&](const std::string& p) {
             const auto e = listing(p).entries.at(0);
             return e.AuctionId + " " + e.SellerId;
         },
         "e1 a_b"},
        {"watch list on the status page",
         "<LI><A HREF=\"http://my.x/jp/show/watchlist?a=1&amp;b=2\">ウォッチリスト</A></LI>",
         [](const std::string& p) { return readWatchListLink(p); },
         "http://my.x/jp/show/watchlist?a=1&b=2"},
        {"watch list next page",
         "<P>開催中のオークション</P><TABLE><TR><TH>残り時間</TH></TR></TABLE>\n"
         "<A HREF=\"/jp/show/watchlist?apg=2&amp;sort=end\">\n次の50件 &gt;</A>",
         [](const std::string& p) { return readWatchListPage(p).nextLink; },
         "/jp/show/watchlist?apg=2&sort=end"},
        {"watch list registration link",
         "<A HREF=\"/jp/config/watchlist?aID=x1&amp;.crumb=k&#38;z\">ウォッチリストに追加</A>",
         [](const std::string& p) { return readWatchAddLink(p); },
         "/jp/config/watchlist?aID=x1&.crumb=k&z"},
        {"bid log next page",
         logHead + "<a href=\"/jp/show/bid_hist?aID=x1&amp;typ=log&amp;apg=2\">\n次の50件</a>",
         [](const std::string& p) { return readBidLogPage(p, december()).nextLink; },
         "/jp/show/bid_hist?aID=x1&typ=log&apg=2"},
        {"bid log bidder", logHead,
         [](const std::string& p) { return readBidLogPage(p, december()).entries.at(0).bidder; },
         "a&b"},
        {"rating link of the profile",
         "<tr><td><a href=\"http://rating.x/jp/show/rating?userID=s1&amp;filter=-1\">評価</a>",
         [](const std::string& p) { return findRatingLink(p); },
         "http://rating.x/jp/show/rating?userID=s1&filter=-1"},
        {"report form action",
         "<b>違反商品として申告する</b>\n<form method=post "
         "action=\"http://page.x/jp/config/reviews?aID=x1&amp;t=2\">",
         [](const std::string& p) { return readReportFormAction(p); },
         "http://page.x/jp/config/reviews?aID=x1&t=2"},
        {"picture address",
         "<a>出品者への質問(0)</a><IMG src=\"http://img.sorvikan.test/i?id=7&amp;s=80\">",
         [](const std::string& p) {
             // Only the chosen picture's address is compared, and its &amp; must be decoded.
             return chooseThumbnail(p, "sorvikan.test", false, "http://page.sorvikan.test/")
                 .address;
         },
         "http://img.sorvikan.test/i?id=7&s=80"},
        {"login form",
         "<form action=\"https://login.x/config/login?.src=auc&amp;.done=1\">"
         "<input name=\".challenge\" value=\"c&amp;d\">",
         [](const std::string& p) {
             // Both the form action and the hidden challenge value come back decoded.
             const LoginForm form = readLoginForm(p);
             return form.action + " " + form.challenge;
         },
         "https://login.x/config/login?.src=auc&.done=1 c&d"},
        {"bid form",
         "<!-- BIDDER ACTION BOX --><FORM ACTION=\"http://page.x/jp/config/placebid?a=1&amp;b=2\">"
         "<input name=\".challenge\" value=\"k&amp;1\"><input NAME=\"bidType\" VALUE=\"&#49;\">",
         [](const std::string& p) {
             const auto form = readBidForm(p);
             // An absent form reads as "(none)", so a page where no form is found fails with a
             // plain message.
             return form ? form->action + " " + form->challenge + " " + form->bidType : "(none)";
         },
         "http://page.x/jp/config/placebid?a=1&b=2 k&1 1"},
        {"item title", itemPage,
         [&](const std::string& p) { return item(p).Title.value_or("(none)"); },
         "\"Tom\" & Jerry <DVD>"},
        {"item categories", itemPage,
         [&](const std::string& p) {
             const ItemPageReading r = item(p);
             // The expected value shows that the first breadcrumb link is not taken as a category,
             // and that the hex reference in the second category is decoded.
             return r.Category1 + "|" + r.Category2;
         },
         "本&雑誌|漫画"},
        {"item seller, highest bidder and region", itemPage,
         [&](const std::string& p) {
             const ItemPageReading r = item(p);
             // The seller name's &#45; must come back as a hyphen.
             return r.SellerId + "|" + r.HighestBidder + "|" + r.Region;
         },
         "s-1|b&c|東京&大阪"},
        {"item description", itemPage, [&](const std::string& p) { return item(p).Description; },
         "説明 <新品> & 箱付き です "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::cp932::toUtf8(c.read(sj(c.page))), c.expected);
    }
}

}  // namespace
}  // namespace sorvikan::site
