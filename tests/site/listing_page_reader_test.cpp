/*
 * Checks readListingPage on search and seller listings built from rows like the site's. Each
 * auction link after the list heading becomes an entry with its server number, auction ID, anchor
 * text and the row's seller. The next-page link is resolved, and pages that are neither a listing
 * nor an empty listing are marked invalid. SearchResultList then merges entries for the same
 * auction.
 */
#include "site/listing_page_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

using test::sj;

// An auction link on the given host; "page3" should yield server number 3 and a bare "page" yields
// 0.
std::string link(const std::string& host, const std::string& tail) {
    return "<a href=\"http://" + host + ".auctions.sorvikan.test/jp/auction/" + tail + "\">";
}

// One row as the site writes it: an optional picture link, the title link, the seller.
std::string row(const std::string& host, const std::string& tail, std::string_view title,
                const std::string& seller, bool picture = true) {
    std::string html = "<tr><td>";
    if (picture) html += link(host, tail) + "<img src=\"x.jpg\"></a>";
    html += "</td><td>" + link(host, tail) + std::string(title) + "</a>";
    // An empty seller leaves the row without the seller marker.
    if (!seller.empty())
        html += sj("<br><small>出品者（評価）：<a href=\"/u\">"_sj) + seller + "</a>(5)</small>";
    return html + "</td><td>100</td></tr>\n";
}

std::string listPage(const std::string& rows, const std::string& tail = "") {
    // The advertising link before the table is an auction link too, yet no expected entry holds
    // "ad1", because links ahead of the list heading are not read.
    return sj("<html><a href=\"http://page.auctions.sorvikan.test/jp/auction/ad1\">広告</a>"
              "<table><tr><th>商品名</th><th>残り時間</th></tr>\n"_sj) +
           rows + "</table>" + tail + "</html>";
}

const core::SiteConfig kSite{};

}  // namespace

// Lets gtest print entries in failure messages, with the CP932 title shown as UTF-8.
void PrintTo(const SearchResultEntry& e, std::ostream* out) {
    *out << "{" << e.ServerNumber << ", " << e.AuctionId << ", " << core::cp932::toUtf8(e.Title)
         << ", " << e.SellerId << "}";
}

namespace {

TEST(ListingPageReader, ReadsEntriesOfEveryLinkShape) {
    // The query after "b200" is cut off, and host "page12" gives 12. The 16-character ID
    // "b123456789012345" gives no entry at all, while the 14-character one is kept.
    const std::string rows = row("page3", "b100", "カメラ"_sj, "seller_a") +
                             row("page", "b200?ref=list", "レンズ"_sj, "", false) +
                             row("page", "b123456789012345", "長すぎる"_sj, "x") +
                             row("page12", "b1234567890123", "ちょうど"_sj, "seller_c");
    const ListingPageReading reading = readListingPage(kSite, listPage(rows), "");
    ASSERT_TRUE(reading.valid);
    EXPECT_FALSE(reading.emptyListing);
    const std::vector<SearchResultEntry> expected{
        {3, "b100", "", "seller_a"},  // the picture link: no anchor text
        {3, "b100", sj("カメラ"_sj), "seller_a"},
        // No seller in this row: the next row's marker lies beyond the block.
        {0, "b200", sj("レンズ"_sj), ""},
        {12, "b1234567890123", "", "seller_c"},
        {12, "b1234567890123", sj("ちょうど"_sj), "seller_c"},
    };
    EXPECT_EQ(reading.entries, expected);
    EXPECT_EQ(reading.next, "");

    SearchResultList list;
    // Adding the five entries leaves three, one per auction, and the b100 entry carries the title
    // from its second link.
    for (const SearchResultEntry& e : reading.entries) list.add(e);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.entries()[0], (SearchResultEntry{3, "b100", sj("カメラ"_sj), "seller_a"}));
}

TEST(ListingPageReader, NextLinks) {
    struct Case {
        const char* name;
        std::string tail;
        std::string pageAddress;
        std::string next;
    };
    // A relative link is completed with the scheme and host of the page address, or left as is
    // when no address is given. Among several candidates, the link whose text starts on a new line
    // wins. The marker counts only inside an open link, and nested markup there is allowed.
    const Case cases[] = {
        {"relative, completed with the page's host",
         sj("<a href=\"/jp/search?p=x&b=21\">次の20件</a>"_sj),
         "http://search.auctions.sorvikan.test/jp/search?p=x",
         "http://search.auctions.sorvikan.test/jp/search?p=x&b=21"},
        {"relative, no address given", sj("<A HREF=\"/jp/search?b=21\">次の20件</A>"_sj), "",
         "/jp/search?b=21"},
        {"absolute", sj("<a href=\"http://other.sorvikan.test/n?b=2\">次の</a>"_sj), "http://a/",
         "http://other.sorvikan.test/n?b=2"},
        {"line break form wins", sj("<a href=\"/one\">次の</a> <a href=\"/two\">\n次の</a>"_sj),
         "http://h/", "http://h/two"},
        {"previous link only", sj("<a href=\"/p\">前の20件</a>"_sj), "http://h/", ""},
        {"marker without a link", sj("<b>次の</b>"_sj), "http://h/", ""},
        {"marker after a closed link", sj("<a href=\"/p\">前の</a> | <b>次の</b>"_sj), "http://h/",
         ""},
        {"marker inside a link with markup", sj("<a href=\"/n\"><b>次の</b></a>"_sj), "http://h/",
         "http://h/n"},
    };
    for (const Case& c : cases) {
        const ListingPageReading reading =
            readListingPage(kSite, listPage(row("page", "b1", "t", "s"), c.tail), c.pageAddress);
        ASSERT_TRUE(reading.valid) << c.name;
        EXPECT_EQ(reading.next, c.next) << c.name;
    }
}

TEST(ListingPageReader, EmptyListingsAndOtherPages) {
    struct Case {
        const char* name;
        std::string page;
        bool valid, empty;
        std::size_t entries;
    };
    // A listing needs a th cell beginning with 残り; the same words in a td do not count. An empty
    // listing needs both the 全出品リスト heading and the 一覧はありません text.
    const Case cases[] = {
        {"empty seller listing",
         sj("<h1>x さんの全出品リスト</h1><p>現在、出品中のオークションの一覧はありません。</p>"_sj),
         true, true, 0},
        {"neither heading", sj("<td>残り時間：</td>"_sj) + link("page", "b1") + "t</a>", false,
         false, 0},
        {"short heading", sj("<th>残り</th>"_sj) + link("page", "b1") + "t</a>", true, false, 1},
        {"search without hits", listPage(""), true, false, 0},
        {"only one of the empty-listing texts", sj("<p>一覧はありません</p>"_sj), false, false, 0},
        {"error page", "<html>500</html>", false, false, 0},
        {"empty", "", false, false, 0},
        {"cut before the list heading",
         listPage("").substr(0, 60) + link("page", "b1").substr(0, 30), false, false, 0},
    };
    for (const Case& c : cases) {
        const ListingPageReading reading = readListingPage(kSite, c.page, "http://h/");
        EXPECT_EQ(reading.valid, c.valid) << c.name;
        EXPECT_EQ(reading.emptyListing, c.empty) << c.name;
        EXPECT_EQ(reading.entries.size(), c.entries) << c.name;
        // An empty listing must never carry a next link.
        EXPECT_TRUE(!c.empty || reading.next.empty()) << c.name;
    }
}

TEST(ListingPageReader, OddLinksReadSafely) {
    // A link without its anchor borrows no server number; huge digit runs are no number.
    const std::string page =
        listPage("<img src=\"http://page7.auctions.sorvikan.test/jp/auction/b1\"> " +
                 link("page99999999999", "b2") + "x</a>" +
                 "<a href=\"http://page.auctions.sorvikan.test/jp/auction/\">empty id</a>");
    const ListingPageReading reading = readListingPage(kSite, page, "");
    // The link ending in "/auction/" has no ID and gives no entry, so only two remain.
    ASSERT_EQ(reading.entries.size(), 2u);
    EXPECT_EQ(reading.entries[0].ServerNumber, 0);
    EXPECT_EQ(reading.entries[0].AuctionId, "b1");
    EXPECT_EQ(reading.entries[1].ServerNumber, 0);
    EXPECT_EQ(reading.entries[1].AuctionId, "b2");
}

}  // namespace
}  // namespace sorvikan::site
