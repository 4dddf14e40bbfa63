/*
 * Tests the bid history log pages by reading them the way the bid history job does. The local
 * readLog follows next-page links for at most twenty pages and turns each "[" line into a LogLine
 * with time fields, bidder, type code and amount. The tests compare those lines, in order, against
 * the log seeded in the site data. They also check that relative next links are kept as found and
 * resolved against the page's own host. Further tests cover a one-entry log, an empty log and
 * auctions that give no log page, and check that the summary page links to the log.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/ole_date.h"
#include "list_test_support.h"

namespace sorvikan::sim::testing::lists {
namespace {

// One parsed log line: type 0 keeps the unmatched action words in text, and month to minute are
// local calendar fields taken from the bracketed time.
struct LogLine {
    int type = 0;  // 0 other, 1 start, 2 bid, 3 automatic, 4 buy-now, 5 cancellation
    std::string bidder, text;
    int amount = 0;
    int month = 0, day = 0, hour = 0, minute = 0;
};

// pages counts the pages fetched, and nextLinks keeps each link exactly as the page wrote it,
// before any host is added.
struct LogRead {
    std::vector<LogLine> lines;
    int pages = 0;
    std::vector<std::string> nextLinks;
};

// The bid history job: the log's "[" lines page after page through the "次の" links.
std::optional<LogRead> readLog(ProgramSide& program, const std::string& auctionId) {
    LogRead out;
    // The "&typ=log" suffix selects the full log; the summary page at the same address without it
    // is what the last test reads.
    std::string address = core::bidHistoryUrl(program.config(), auctionId) + "&typ=log";
    // Taken once, so every line on every page is dated against the same moment.
    const core::OleDate now = core::OleDate::fromTimeT(std::time(nullptr));
    // The loop stops when a page gives no next link, or after twenty pages so that links which
    // lead back to earlier pages cannot loop forever.
    while (!address.empty() && out.pages < 20) {
        auto page = program.get(address);
        // A failed fetch, or a page without the log heading below, makes the whole read fail
        // instead of returning a partial log; the deleted and unknown auctions rely on this.
        if (!page) return std::nullopt;
        // Kept from the page just fetched so that a relative next link can be made absolute
        // against it.
        const std::string host = core::splitAddress(address)->host;
        ++out.pages;
        site::PageCursor cursor(*page, true);
        if (!cursor.Find(">入札の記録：<"_sj, true)) return std::nullopt;
        std::string text;
        // Entries are the text runs after the heading that start with "["; the first empty or
        // other run ends this page's entries.
        while (cursor.NextText(text) && !text.empty() && text[0] == '[') {
            // The "@" acts as an end marker so that the last field can be cut with Between up to
            // it.
            const std::string line = text + "@";
            site::PageCursor scan(line, true);
            LogLine entry;
            std::string time, action, amount;
            core::OleDate when;
            // A line without a closing bracket ends the page's entries, while a time that does not
            // parse fails the whole read.
            if (!scan.Between("[", "]", time)) break;
            if (!site::ParseSiteDate(time, when, now)) return std::nullopt;
            const auto tm = when.toTm();
            if (!tm) return std::nullopt;
            // tm_mon counts from 0, so January (tm_mon 0) becomes month 1.
            entry.month = tm->tm_mon + 1;
            entry.day = tm->tm_mday;
            entry.hour = tm->tm_hour;
            entry.minute = tm->tm_min;
            scan.Between(" ", " ", entry.bidder);
            // On the start line the start words stand where a bidder would be, so the entry gets
            // type 1 and an empty bidder.
            if (contains(entry.bidder, "オークション開始"_sj)) {
                action = "オークション開始"_sj;
                entry.bidder.clear();
            } else {
                scan.Skip(-1);
                // The action runs up to the sentence end mark, or failing that to the "@" end
                // marker.
                if (!scan.Between(" ", "。"_sj, action)) scan.Between(" ", "@", action);
            }
            // Matching uses whole-string equality, so the bid entry does not also match the
            // automatic-bid or buy-now actions that contain the same characters.
            const std::pair<std::string_view, int> types[] = {{"オークション開始"_sj, 1},
                                                              {"入札"_sj, 2},
                                                              {"自動入札"_sj, 3},
                                                              {"入札して落札"_sj, 4},
                                                              {"入札の取り消し"_sj, 5}};
            for (const auto& [name, type] : types)
                if (action == name) entry.type = type;
            if (entry.type == 0) entry.text = action;
            // The amount follows the marker after the action, or else the next space; ParseCount
            // turns the text into a number.
            if (!scan.Between("で "_sj, "@", amount)) scan.Between(" ", "@", amount);
            entry.amount = site::ParseCount(amount);
            out.lines.push_back(entry);
        }
        // Cleared so that the loop ends unless a next link is found below.
        address.clear();
        // The next-page text may sit right after the tag or on the following line, so the form
        // that is actually present is used.
        const std::string marker =
            contains(*page, ">\n次の"_sj) ? std::string(">\n次の"_sj) : std::string(">次の"_sj);
        if (!contains(*page, marker)) break;
        site::PageCursor next(*page, true);
        // The search goes back from the marker to the nearest anchor and takes its href value.
        if (next.Find(marker, true) && next.FindBack("<A HREF=\""))
            next.Between("<A HREF=\"", "\"", address);
        if (address.empty()) break;
        out.nextLinks.push_back(address);
        if (!address.starts_with("http")) address = "http://" + host + address;
    }
    return out;
}

using BidHistoryPagesTest = ListSiteTest;

// Auction h1's log spans three pages joined by two relative links, and every seeded entry must
// come back in order.
TEST_F(BidHistoryPagesTest, TheLogIsReadWholeThroughRelativeNextLinks) {
    const auto log = withData([](const SiteData& data) { return data.findAuction("h1")->log; });
    const auto read = readLog(program, "h1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pages, 3);
    ASSERT_EQ(read->nextLinks.size(), 2u);
    for (const auto& link : read->nextLinks) EXPECT_TRUE(link.starts_with("/jp/show/")) << link;
    ASSERT_EQ(read->lines.size(), log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const BidLogEntry& seeded = log[i];
        const LogLine& line = read->lines[i];
        // Adding 1 to the seeded kind gives the LogLine code; a kind that comes out as 6 has no
        // code and is expected as type 0 with its words in text.
        const int type = static_cast<int>(seeded.kind) + 1;
        EXPECT_EQ(line.type, type == 6 ? 0 : type);
        EXPECT_EQ(line.bidder, seeded.bidder);
        EXPECT_EQ(core::cp932::toUtf8(line.text), seeded.text);
        EXPECT_EQ(line.amount, seeded.amount);
        // Seeded times are in microseconds; whole seconds converted with localtime_r give the
        // local fields that the log prints.
        const std::time_t seconds = seeded.time / kMicrosPerSecond;
        std::tm local{};
        localtime_r(&seconds, &local);
        EXPECT_EQ(line.month, local.tm_mon + 1);
        EXPECT_EQ(line.day, local.tm_mday);
        EXPECT_EQ(line.hour, local.tm_hour);
        EXPECT_EQ(line.minute, local.tm_min);
    }
}

TEST_F(BidHistoryPagesTest, ShortLogsEmptyLogsAndMissingAuctions) {
    // The bidding pages append to the log; the history shows what is there at each request.
    withData([](SiteData& data) {
        // A single start entry placed one microsecond before the end time.
        data.findAuction("h0")->log = {
            {data.findAuction("h0")->endTime - 1, BidLogEntry::Kind::Start, "", 500, ""}};
    });
    const auto one = readLog(program, "h0");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pages, 1);
    ASSERT_EQ(one->lines.size(), 1u);
    EXPECT_EQ(one->lines[0].type, 1);
    EXPECT_TRUE(one->lines[0].bidder.empty());

    // With an empty log the page still has its heading, so the read succeeds with no lines.
    withData([](SiteData& data) { data.findAuction("h0")->log.clear(); });
    const auto none = readLog(program, "h0");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->lines.empty());

    EXPECT_FALSE(readLog(program, "a3"));  // deleted
    EXPECT_FALSE(readLog(program, "nosuch"));
}

// The summary page lacks the log heading, but it links to the typ=log page and shows an amount
// formatted with a thousands comma.
TEST_F(BidHistoryPagesTest, TheSummaryLinksToTheLog) {
    auto summary = program.get(core::bidHistoryUrl(config(), "h1"));
    ASSERT_TRUE(summary);
    EXPECT_FALSE(contains(*summary, ">入札の記録：<"_sj));
    EXPECT_TRUE(contains(*summary, "/jp/show/bid_hist?aID=h1&typ=log\""));
    EXPECT_TRUE(contains(*summary, "123,456"));
}

}  // namespace
}  // namespace sorvikan::sim::testing::lists
