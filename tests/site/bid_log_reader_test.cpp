// Detailed bid log pages, written as the site writes them and read as the program reads them.

#include "site/bid_log_reader.h"

#include <gtest/gtest.h>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "site/pirate_report_job.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

// The UTF-8 text is turned into EUC-JP and then passed through net::EucToSjis, which gives code
// page 932 bytes as the readers take them.
std::string page(std::string_view utf8) {
    return net::EucToSjis(testing::eucJp(utf8));
}
using test::sj;
using namespace core::literals;

// This is the reference moment used to read log stamps, which carry only month, day and time.
core::OleDate january() {
    return core::OleDate::fromParts(2027, 1, 10, 12, 0, 0);
}

TEST(BidLogReader, LinesOfEveryKind) {
    const std::string log = page(
        "<h2>テスト</h2>\n<table><tr><td>\n<b>入札の記録：</b><br>\n"
        "[12月 24日 21時 5分] オークション開始 で 1,000<br>\n"
        "[12月 25日 9時 30分] taro 入札。 1,200<br>\n"
        "[12月 25日 9時 30分] hanako 自動入札。 12,345,678<br>\n"
        "[12月 26日 0時 1分] jiro 入札して落札。 30,000<br>\n"
        "[1月 2日 3時 4分] taro 入札の取り消し。 1,200<br>\n"
        "[1月 3日 3時 4分] hanako 出品者による入札の削除。 900<br>\n"
        "</td></tr></table>\n<p><a href=\"/jp/show/bid_hist?aID=x1&typ=log\">前の50件</a>\n");
    // With this January reference, the December lines are read as the previous year's and the
    // January lines as the same year's, as the expected times show.
    BidLogPage reading = readBidLogPage(log, january());
    ASSERT_TRUE(reading.valid);
    struct Expected {
        core::OleDate time;
        std::int32_t type;
        std::string bidder;
        std::int32_t amount;
        std::string text;
    };
    // Amounts lose their separators, so 12,345,678 becomes 12345678. Only the Other kind keeps its
    // wording, in text; the start line has an empty bidder.
    const std::vector<Expected> expected = {
        {core::OleDate::fromParts(2026, 12, 24, 21, 5), BidHistoryEntry::Start, "", 1000, ""},
        {core::OleDate::fromParts(2026, 12, 25, 9, 30), BidHistoryEntry::Bid, "taro", 1200, ""},
        {core::OleDate::fromParts(2026, 12, 25, 9, 30), BidHistoryEntry::AutoBid, "hanako",
         12345678, ""},
        {core::OleDate::fromParts(2026, 12, 26, 0, 1), BidHistoryEntry::BuyNow, "jiro", 30000, ""},
        {core::OleDate::fromParts(2027, 1, 2, 3, 4), BidHistoryEntry::Cancel, "taro", 1200, ""},
        {core::OleDate::fromParts(2027, 1, 3, 3, 4), BidHistoryEntry::Other, "hanako", 900,
         sj("出品者による入札の削除"_sj)},
    };
    ASSERT_EQ(reading.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const BidHistoryEntry& e = reading.entries[i];
        EXPECT_EQ(e.time, expected[i].time);
        EXPECT_EQ(e.type, expected[i].type);
        EXPECT_EQ(e.bidder, expected[i].bidder);
        EXPECT_EQ(e.amount, expected[i].amount);
        EXPECT_EQ(e.text, expected[i].text);
    }
    EXPECT_EQ(reading.nextLink, "") << "a previous link is no next page";
}

TEST(BidLogReader, NextLinksAndPagesWithoutALog) {
    struct Case {
        const char* name;
        std::string html;
        bool valid;
        std::size_t entries;
        std::string next;
    };
    // This one readable log line is shared by the cases below.
    const std::string head =
        "<b>入札の記録：</b><br>\n[12月 25日 9時 30分] taro 入札。 1,200<br>\n</td>";
    // The next link is found whether its text sits on the anchor's line or on the next line, and
    // it is kept as written, relative or absolute. A page without the log heading is invalid,
    // while a log with no lines is valid and empty.
    const std::vector<Case> cases = {
        {"next link with its text on a line of its own",
         head + "<a href=\"/jp/show/bid_hist?aID=x1&typ=log&apg=2\">\n次の50件</a>", true, 1,
         "/jp/show/bid_hist?aID=x1&typ=log&apg=2"},
        {"next link on one line", head + "<A HREF=\"http://page.x/log?p=2\">次の50件</A>", true, 1,
         "http://page.x/log?p=2"},
        {"a log without lines", "<b>入札の記録：</b><br>\n</td><p>入札はありません</p>", true, 0,
         ""},
        {"no log on the page", "<p>オークションにアクセスできませんでした。</p>", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidLogPage reading = readBidLogPage(page(c.html), january());
        EXPECT_EQ(reading.valid, c.valid);
        EXPECT_EQ(reading.entries.size(), c.entries);
        EXPECT_EQ(reading.nextLink, c.next);
    }
}

TEST(BidHistoryRecord, BiddersInOrderOfFirstAppearance) {
    // Every entry uses the same type and amount. An empty bidder name still counts as a bidder,
    // and entries hold positions in the order added, so taro's are 1 and 3.
    BidHistory history;
    for (const char* bidder : {"", "taro", "hanako", "taro"})
        history.add(BidHistoryEntry{{}, 2, bidder, 1, {}});
    ASSERT_EQ(history.bidders.size(), 3u);
    EXPECT_EQ(history.bidders[0].bidder, "");
    EXPECT_EQ(history.bidders[1].bidder, "taro");
    EXPECT_EQ(history.bidders[1].entries, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(history.bidders[2].entries, (std::vector<std::size_t>{2}));
}

TEST(ReviewPage, ReportFormAction) {
    EXPECT_EQ(
        readReportFormAction(page("<b>違反商品として申告する</b></td></tr></table>\n<p>理由</p>\n"
                                  "<FORM METHOD=POST ACTION=\"http://page.x/jp/config/reviews\">")),
        "http://page.x/jp/config/reviews");
    EXPECT_EQ(
        readReportFormAction(page("<form method=post action=\"http://page.x/jp/config/reviews\">")),
        "")
        << "a form without the report heading is another form";
    // The id is percent-encoded, so an id holding & and = cannot add a field: x1&rating=1 becomes
    // x1%26rating%3D1.
    EXPECT_EQ(pirateReportBody("x1001"), "aID=x1001&rating=1005");
    EXPECT_EQ(pirateReportBody("x1&rating=1"), "aID=x1%26rating%3D1&rating=1005");
}

}  // namespace
}  // namespace sorvikan::site
