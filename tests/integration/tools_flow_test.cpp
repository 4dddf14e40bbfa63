// The tools against the stand-in site: the watch list read and added to, bid logs over several
// pages and the bidder analysis over them, piracy reports, the time page and the version file,
// each with the program's own HTTP session and cookie jar.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../sim/account_test_support.h"
#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/session_client_factory.h"
#include "sorvikan/version.h"
#include "tools/auction_batch.h"
#include "tools/bid_history_run.h"
#include "tools/bidder_analysis.h"
#include "tools/clock_sync.h"
#include "tools/version_check.h"
#include "tools/watch_list_import.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::tools {
namespace {

using namespace std::chrono_literals;
using sim::kMicrosPerSecond;
using sim::WallMicros;

// A progress sink that discards every update and never asks to cancel, so each batch runs to its
// end.
struct Quiet : net::JobProgress {
    void setText(std::string) override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    bool isCancelRequested() override { return false; }
};

// Records each batch result as "id|error", with the error turned to UTF-8, and keeps the site's
// answer page for each processed item. Interrupted items add an "id|stopped" row but no page, so
// `pages` lines up with `rows` only while nothing is interrupted.
struct Rows : BatchResults {
    void addProcessed(std::string_view id, std::string_view, std::string_view page,
                      std::string_view error) override {
        rows.push_back(std::string(id) + "|" + core::cp932::toUtf8(error));
        pages.emplace_back(page);
    }
    void addInterrupted(std::string_view id, std::string_view) override {
        rows.push_back(std::string(id) + "|stopped");
    }
    std::vector<std::string> rows;
    std::vector<std::string> pages;
};

// Built on the account test base: it takes the site's own configuration but connects to the local
// port, and gives the tools a session that shares the program side's cookie jar for user taro.
// Signing in through `program` therefore signs in the tools' requests too.
class ToolsFlow : public sim::testing::account::AccountSiteTest {
protected:
    void SetUp() override {
        AccountSiteTest::SetUp();
        config = site.server().site();
        // The route on the next lines is derived from this config, so the local address must be
        // set first.
        config.connectTo = core::HostPort{"127.0.0.1", site.port()};
        program = std::make_unique<sim::testing::account::ProgramSide>(site, "taro");
        net::SessionOptions options;
        options.route = net::siteRoute(config);
        options.waitTimeout = 10s;
        // Sharing the program's jar means the cookies from login are sent with every tool request.
        session = std::make_unique<net::InternetSession>(options, std::filesystem::path(),
                                                         &program->jar());
        // The client factory makes clients over this one session, for user taro; the third field
        // is left null.
        connection = {std::make_shared<net::SessionClientFactory>(*session), "taro", nullptr};
    }
    // Fails the test if login gives no answer or the answer lacks the expected page text.
    void signIn() {
        auto answer = program->login("taro", "tar0-pass");
        ASSERT_TRUE(answer);
        ASSERT_NE(answer->find(sj("マイ・オークション"_sj)), std::string::npos);
    }
    // Writes the auction straight into the site's data, replacing any with the same id; endTime is
    // in wall microseconds.
    void addAuction(const std::string& id, WallMicros endTime) {
        withData([&](sim::SiteData& data) {
            sim::Auction auction;
            auction.id = id;
            auction.title = "商品 " + id;
            auction.sellerId = "seller1";
            auction.endTime = endTime;
            data.auctions[id] = auction;
        });
    }

    core::SiteConfig config;
    std::unique_ptr<sim::testing::account::ProgramSide> program;
    std::unique_ptr<net::InternetSession> session;
    net::ConnectionInfo connection;
    Quiet quiet;
};

TEST_F(ToolsFlow, WatchListOverSeveralPagesAndItsEmptyAnswer) {
    // Not signed in: the site answers with its login page.
    WatchListReading outside = readWatchList(connection, config, nullptr);
    // Without a session cookie the reading fails, and its message is the watch-list error text
    // directly followed by the bad-response text.
    EXPECT_EQ(outside.result, WatchListReading::Result::Failed);
    EXPECT_EQ(outside.message, std::string(core::text(core::TextId::WatchListError)) +
                                   std::string(core::text(core::TextId::BadResponse)));

    signIn();
    // Signed in with nothing watched, the result is Empty rather than Found.
    WatchListReading empty = readWatchList(connection, config, &quiet);
    EXPECT_EQ(empty.result, WatchListReading::Result::Empty);
    EXPECT_EQ(empty.message, core::text(core::TextId::WatchListEmpty));

    // 45 running auctions make three pages; an ended one is no longer listed.
    std::vector<std::string> expected;
    // Ends a second apart, starting an hour ahead, keep all 45 running; `expected` holds them in
    // watch-list order.
    for (int i = 0; i < 45; ++i) {
        const std::string id = "w" + std::to_string(100 + i);
        addAuction(id, now() + (3600 + i) * kMicrosPerSecond);
        expected.push_back(id);
    }
    addAuction("ended", now() - kMicrosPerSecond);
    withData([&](sim::SiteData& data) {
        data.watchLists["taro"] = expected;
        // "ended" is watched last but has already ended, so it must not appear in auctionIds.
        data.watchLists["taro"].push_back("ended");
    });
    WatchListReading full = readWatchList(connection, config, &quiet);
    ASSERT_EQ(full.result, WatchListReading::Result::Found) << core::cp932::toUtf8(full.message);
    EXPECT_EQ(full.auctionIds, expected);

    core::CVeltoDoc doc;
    // w100 is already in the doc, so the import creates only the other 44 and the doc ends with
    // 45.
    doc.AddAuction("w100");
    EXPECT_EQ(importWatchList(doc, full).size(), 44u)
        << "auctions already in the list are not made again";
    EXPECT_EQ(doc.auctions().size(), 45u);
}

TEST_F(ToolsFlow, RegistrationAnswers) {
    signIn();
    addAuction("over", now() - kMicrosPerSecond);
    Rows rows;
    // Five requests: two new, a repeat of x1001, an ended auction and an unknown id. The batch
    // goes on after each refusal.
    runWatchListRegistration(
        {{"x1001", "a"}, {"x1002", "b"}, {"x1001", "a"}, {"over", "c"}, {"nosuch", "d"}},
        connection, config, quiet, rows);
    // Accepted rows have nothing after the bar.
    EXPECT_EQ(rows.rows,
              (std::vector<std::string>{
                  "x1001|", "x1002|",
                  "x1001|" + core::cp932::toUtf8(core::text(core::TextId::AlreadyWatched)),
                  "over|" + core::cp932::toUtf8(core::text(core::TextId::WatchAuctionEnded)),
                  "nosuch|" + core::cp932::toUtf8(core::text(core::TextId::BadResponse))}));
    EXPECT_NE(rows.pages[0].find(sj("ウォッチリストに登録されました"_sj)), std::string::npos)
        << "the site's answer stays for the report";
    withData([&](sim::SiteData& data) {
        // Only the two accepted ids end up on taro's list, each once.
        EXPECT_EQ(data.watchLists["taro"], (std::vector<std::string>{"x1001", "x1002"}));
    });
}

TEST_F(ToolsFlow, BidLogsOverSeveralPagesAndTheBidderAnalysis) {
    // Three ended auctions: taro bids in all and wins the first; hanako bids in two and wins
    // the second; the third is won by jiro. x1001 still runs and has a long log.
    const WallMicros start = now() - 5 * 3600 * kMicrosPerSecond;
    // Builds a log line `minute` minutes after `start`, which is five hours ago.
    auto entry = [&](int minute, sim::BidLogEntry::Kind kind, std::string bidder, int amount) {
        return sim::BidLogEntry{
            start + minute * 60 * kMicrosPerSecond, kind, std::move(bidder), amount, {}};
    };
    using K = sim::BidLogEntry::Kind;
    withData([&](sim::SiteData& data) {
        auto& running = data.auctions["x1001"];
        running.log.push_back(entry(0, K::Start, "", 1000));
        // After the start line, odd i are bids and even i automatic bids; the bidder is hanako
        // when i is a multiple of 3, else taro. That gives taro 80 lines and hanako 40, and i =
        // 120 is hanako at 1000 + 120 * 100 = 13000.
        for (int i = 1; i <= 120; ++i)
            running.log.push_back(
                entry(i, i % 2 ? K::Bid : K::AutoBid, i % 3 ? "taro" : "hanako", 1000 + i * 100));
    });
    const std::vector<std::vector<sim::BidLogEntry>> ended = {
        {entry(0, K::Start, "", 1000), entry(1, K::Bid, "taro", 1100),
         entry(2, K::AutoBid, "hanako", 1200), entry(3, K::Bid, "taro", 1300)},
        {entry(0, K::Start, "", 1000), entry(1, K::Bid, "taro", 1100),
         entry(2, K::Bid, "hanako", 2000)},
        {entry(0, K::Start, "", 1000), entry(1, K::Bid, "taro", 1100),
         entry(2, K::BuyNow, "jiro", 5000)},
    };
    const std::vector<std::string> winners = {"taro", "hanako", "jiro"};
    core::CVeltoDoc doc;
    std::vector<const core::AucItem*> items;
    // Each ended auction e0 to e2 exists both on the site, with its log, and in the doc, marked
    // ended with its winner.
    for (std::size_t i = 0; i < ended.size(); ++i) {
        const std::string id = "e" + std::to_string(i);
        addAuction(id, now() - kMicrosPerSecond);
        withData([&](sim::SiteData& data) { data.auctions[id].log = ended[i]; });
        core::AucItem* item = doc.AddAuction(id);
        item->Ended = 1;
        item->HighestBidder = winners[i];
        items.push_back(item);
    }

    // x1001 is added to the doc only for this call; its 121 lines need three pages.
    const BidHistoryRun logs =
        runBidHistories({doc.AddAuction("x1001")}, connection, config, quiet);
    // failures[0] is read only when the assertion fails, that is when the list is not empty.
    ASSERT_TRUE(logs.failures.empty()) << core::cp932::toUtf8(logs.failures[0].error);
    ASSERT_EQ(logs.histories.size(), 1u);
    const site::BidHistory& log = logs.histories[0];
    ASSERT_EQ(log.entries.size(), 121u) << "all three pages";
    EXPECT_EQ(log.entries[0].type, site::BidHistoryEntry::Start);
    EXPECT_EQ(log.entries[120].bidder, "hanako");
    EXPECT_EQ(log.entries[120].amount, 13000);
    // The log shows minutes, so the expected time is cut down to one: last = 1000000 would give
    // 1000000 - 40 = 999960.
    const std::time_t last = (start + 120 * 60 * kMicrosPerSecond) / kMicrosPerSecond;
    EXPECT_EQ(log.entries[120].time, core::OleDate::fromTimeT(last - last % 60))
        << "the log shows minutes";
    EXPECT_EQ(log.winner, "") << "a running auction has no winner";
    ASSERT_EQ(log.bidders.size(), 3u);
    EXPECT_EQ(log.bidders[1].entries.size(), 80u);

    const BidHistoryRun run = runBidHistories(items, connection, config, quiet);
    ASSERT_TRUE(run.failures.empty());
    // Over the three ended logs, taro bid in all three and won e0, so lost 2; hanako bid in e0 and
    // e1 and won e1, so lost 1; jiro bid once and won.
    std::vector<BidderStats> stats = analyseBidders(run.histories);
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ((std::tuple(stats[0].bidderId, stats[0].auctionsBid, stats[0].auctionsLost)),
              std::tuple("taro", 3, 2));
    EXPECT_EQ((std::tuple(stats[1].bidderId, stats[1].auctionsBid, stats[1].auctionsLost)),
              std::tuple("hanako", 2, 1));
    EXPECT_EQ((std::tuple(stats[2].bidderId, stats[2].auctionsBid, stats[2].auctionsLost)),
              std::tuple("jiro", 1, 0));
}

TEST_F(ToolsFlow, PiracyReports) {
    signIn();
    Rows rows;
    // nosuch fails to connect, yet x1002 is still reported, so only two reports reach the site's
    // data.
    runPirateReports({{"x1001", "a"}, {"nosuch", "b"}, {"x1002", "c"}}, connection, config, quiet,
                     rows);
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0], "x1001|");
    EXPECT_EQ(rows.rows[1],
              "nosuch|" + core::cp932::toUtf8(core::text(core::TextId::CannotConnect)))
        << "the batch goes on after a failure";
    EXPECT_EQ(rows.rows[2], "x1002|");
    EXPECT_NE(rows.pages[0].find(sj("申告を受け付けました"_sj)), std::string::npos);
    withData([&](sim::SiteData& data) {
        ASSERT_EQ(data.reports.size(), 2u);
        EXPECT_EQ(data.reports[0].auctionId, "x1001");
        EXPECT_EQ(data.reports[0].userId, "taro");
        // Each stored report carries the auction, the signed-in user and a category.
        EXPECT_EQ(data.reports[0].category, 1005);
    });
}

TEST_F(ToolsFlow, TimePageAtSeveralZoneOffsets) {
    HttpTimePage page(config, 10s);
    // The site's time must come out right whatever zone bias is assumed.
    for (int bias : {-540, -330, 0, 300, 600}) {
        SCOPED_TRACE(bias);
        // The PC's clock runs five minutes fast; the site's own clock is the truth.
        const auto siteNow = core::Clock::TimePoint(std::chrono::microseconds(now()));
        // The fake clock starts five minutes ahead of the site, and synchronising must set it
        // back.
        core::FakeClock clock(siteNow + 5min);
        const ClockReading reading = synchroniseClock(page, clock, FixedZoneBias(bias));
        ASSERT_TRUE(reading.ok) << core::cp932::toUtf8(reading.message);
        ASSERT_TRUE(reading.clockSet);
        EXPECT_LE(std::chrono::abs(clock.now() - siteNow), 2s);
        // The offset is about -5 min, so adding 5 min leaves at most 2 s.
        EXPECT_LE(std::chrono::abs(reading.offset() + 5min), 2s);
    }

    core::SiteConfig nowhere = config;
    // With a page that is not there there is no reading, the silent-server message is given, and
    // the clock is left untouched.
    nowhere.timePageUrl = "http://time.sorvikan.test/cgi-bin/missing.pl";
    HttpTimePage missing(nowhere, 10s);
    core::FakeClock clock(core::Clock::TimePoint(1'800'000'000s));
    const ClockReading reading = synchroniseClock(missing, clock, FixedZoneBias(-540));
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.message, core::text(core::TextId::ClockServerSilent));
    EXPECT_EQ(clock.now(), core::Clock::TimePoint(1'800'000'000s));
}

TEST_F(ToolsFlow, VersionFileWithAndWithoutTheKey) {
    struct Case {
        std::string latest;
        VersionVerdict::State state;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {sorvikan::kVersion, VersionVerdict::State::Current, sorvikan::kVersion},
        {"9.99", VersionVerdict::State::Newer, "9.99"},
        {"", VersionVerdict::State::Unknown, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        // Each case puts its own latest version on the site before checking.
        withData([&](sim::SiteData& data) { data.latestVersion = c.latest; });
        const VersionCheck check = checkVersion(connection, config, &quiet);
        ASSERT_FALSE(check.failed) << core::cp932::toUtf8(check.error);
        EXPECT_EQ(check.verdict.state, c.state);
        EXPECT_EQ(check.verdict.running, sorvikan::kVersion);
        EXPECT_EQ(check.verdict.latestShown, c.shown);
    }
    // With the server stopped, the check reports a failure and a non-empty error instead of a
    // verdict.
    site.server().stop();
    const VersionCheck down = checkVersion(connection, config, nullptr);
    EXPECT_TRUE(down.failed);
    EXPECT_FALSE(down.error.empty());
}

}  // namespace
}  // namespace sorvikan::tools
