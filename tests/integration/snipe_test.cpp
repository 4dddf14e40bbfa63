#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "../sim/sim_test_support.h"
#include "../support/child_process.h"
#include "cli/cli_app.h"
#include "sim/demo_catalogue.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
constexpr const char* kPassword = "test-password";

// Unattended runs of the companion against the stand-in, on the real clock over a few seconds.
class SnipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_site.started());
        m_dir = sim::testing::makeScratchFolder("snipe_test");
        // The bid log goes to the scratch folder's data home.
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        m_config = sim::testing::writeRoutedSettings(m_dir, m_site);
        m_list = (m_dir / "list.qvl").string();
        const sim::testing::MinuteAuction auction =
            sim::testing::auctionEndingOnAMinute(m_site, 20);
        m_id = auction.id;
        m_end = auction.end;
        ASSERT_EQ(run({"new", m_list, "--user", sim::kDemoUser1, "--password-stdin"},
                      std::string(kPassword) + "\n"),
                  0)
            << m_out;
        ASSERT_EQ(run({"add", m_list, m_id, "--fetch"}), 0) << m_out;
    }
    void TearDown() override {
        if (m_oldDataHome)
            ::setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_dir);
    }
    std::string bidLog() const {
        std::ifstream in(m_dir / "data" / "Sorvi-kan" / "bids.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    int run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in(input);
        std::ostringstream o, e;
        int status = runCli(args, in, o, e);
        m_out = o.str() + e.str();
        return status;
    }
    Json auction() {
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(runCli({"--config", m_config.string(), "show", m_list}, in, out, err), 0)
            << err.str();
        const Json doc = Json::parse(out.str());
        for (const Json& a : doc["auctions"])
            if (a["AuctionId"].get<std::string>() == m_id) return a;
        ADD_FAILURE() << "no auction " << m_id << " in " << out.str().substr(0, 300);
        return {};
    }
    // Reserves the auction so that its moment comes `lead` seconds from now (a whole second).
    sim::WallMicros reserveIn(int lead) {
        sim::WallMicros now = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        sim::WallMicros due = (now / sim::kMicrosPerSecond + lead) * sim::kMicrosPerSecond;
        long long seconds = (m_end - due) / sim::kMicrosPerSecond;
        EXPECT_EQ(run({"reserve", m_list, m_id, "--amount", "90000", "--seconds",
                       std::to_string(seconds)}),
                  0)
            << m_out;
        return due;
    }
    std::vector<sim::RecordedBid> bids() {
        std::vector<sim::RecordedBid> out;
        m_site.server().state().access([&](sim::SiteData& data) {
            for (const auto& b : data.bids)
                if (b.auctionId == m_id) out.push_back(b);
        });
        return out;
    }

    sim::testing::RunningSite m_site{
        sim::demoCatalogue(sim::SiteClock().now(), {{sim::kDemoUser1, kPassword}})};
    fs::path m_dir, m_config;
    std::string m_list, m_id, m_out;
    sim::WallMicros m_end = 0;
    std::optional<std::string> m_oldDataHome;
};

TEST_F(SnipeTest, ReservationFiresInItsSecondAndRunEndsWhenNothingCanFire) {
    sim::WallMicros due = reserveIn(3);
    ASSERT_EQ(run({"run", m_list, "--until-done"}), 0) << m_out;
    EXPECT_NE(m_out.find("login ok"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find(m_id + "  bid started"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find(m_id + "  bid placed: 90000 yen"), std::string::npos) << m_out;

    std::vector<sim::RecordedBid> recorded = bids();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].stage, "preview");
    EXPECT_EQ(recorded[1].stage, "place");
    EXPECT_TRUE(recorded[1].accepted);
    // Never before its second, never after the end: inside the window.
    // The chain starts at most two seconds ahead; its final request reaches the site at the
    // moment itself (a few ms early at most).
    EXPECT_GE(recorded[0].arrivalWall, due - 2 * sim::kMicrosPerSecond);
    EXPECT_GE(recorded[1].arrivalWall, due - 100'000);
    EXPECT_LT(recorded[1].arrivalWall, m_end);
    EXPECT_LT(recorded[1].arrivalWall, due + sim::kMicrosPerSecond);

    Json a = auction();
    EXPECT_EQ(a["BidValue"], 2);
    EXPECT_EQ(a["HighestBidder"], sim::kDemoUser1);

    // The record of the run, in order, whatever the terminal showed.
    const std::string log = bidLog();
    const auto armed = log.find(m_id + "  armed  90,000 yen");
    const auto started = log.find(m_id + "  started  90,000 yen");
    const auto placed = log.find(m_id + "  placed  90,000 yen");
    ASSERT_NE(armed, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(placed, std::string::npos) << log;
    EXPECT_LT(armed, started);
    EXPECT_LT(started, placed);
}

// Over a slow network a bid's chain takes longer than a second: started that much early and
// held, its final request still reaches the site inside its second, where one chain late it
// would miss it.
TEST_F(SnipeTest, OverASlowNetworkTheFinalRequestStillLandsInItsSecond) {
    m_site.server().setLatency(std::chrono::milliseconds(250));
    sim::WallMicros due = reserveIn(6);
    ASSERT_EQ(run({"run", m_list, "--until-done", "--no-refresh"}), 0) << m_out;
    EXPECT_NE(m_out.find("chain estimate"), std::string::npos) << m_out;

    std::vector<sim::RecordedBid> recorded = bids();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].stage, "place");
    EXPECT_TRUE(recorded[1].accepted);
    EXPECT_GE(recorded[0].arrivalWall, due - 2 * sim::kMicrosPerSecond);
    EXPECT_GE(recorded[1].arrivalWall, due - 100'000);
    EXPECT_LT(recorded[1].arrivalWall, due + sim::kMicrosPerSecond);
    EXPECT_LT(recorded[1].arrivalWall, m_end);
}

TEST_F(SnipeTest, BidTestChangesNothingAndAWrongPasswordIsReported) {
    reserveIn(10);
    // The report carries the account's live form keys: a file that was open to others before
    // is private after.
    {
        std::ofstream(m_dir / "result.html") << "old";
        fs::permissions(m_dir / "result.html", fs::perms(0644));
    }
    ASSERT_EQ(run({"bid", m_list, m_id, "--test", "--output", (m_dir / "result.html").string()}), 0)
        << m_out;
    EXPECT_EQ(fs::status(m_dir / "result.html").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<sim::RecordedBid> recorded = bids();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].stage, "preview");
    EXPECT_EQ(auction()["BidValue"], 0);
    EXPECT_TRUE(fs::file_size(m_dir / "result.html") > 0);

    ASSERT_EQ(run({"account", m_list, "--user", sim::kDemoUser1, "--password-stdin"}, "wrong\n"), 0)
        << m_out;
    EXPECT_EQ(run({"login", m_list}), 1);
    EXPECT_NE(m_out.find("login failed"), std::string::npos) << m_out;
}

TEST_F(SnipeTest, AnImmediateBidIsRecordedInTheBidLog) {
    // Inside the auction's last 20 s; an immediate bid does not wait for the moment anyway.
    reserveIn(5);
    ASSERT_EQ(run({"bid", m_list, m_id}), 0) << m_out;
    const std::string log = bidLog();
    const auto started = log.find(m_id + "  started  90,000 yen");
    const auto placed = log.find(m_id + "  placed  90,000 yen");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(placed, std::string::npos) << log;
    EXPECT_LT(started, placed);
}

// The real program, stopped by SIGTERM while it waits: it stops its communication, saves the
// list and exits 0.
TEST_F(SnipeTest, TermSignalStopsARunCleanly) {
    reserveIn(15);
    test::ChildProcess run({SORVIKAN_CLI_BINARY, "--config", m_config.string(), "run", m_list},
                           test::ChildProcessOptions::intoFile(m_dir / "run.out"));
    ASSERT_TRUE(run.started());

    // Once it has signed in it is waiting for the reservation's moment.
    run.waitForOutput("login ok", std::chrono::seconds(10));
    EXPECT_EQ(run.stop(SIGTERM, std::chrono::minutes(2)), 0) << run.output();
    const std::string text = run.output();
    EXPECT_NE(text.find("stopping"), std::string::npos) << text;
    EXPECT_TRUE(bids().empty());
    EXPECT_EQ(auction()["BidPrice"], 90000);
}

}  // namespace
}  // namespace sorvikan::cli
