#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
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
using namespace std::chrono_literals;
constexpr const char* kPassword = "test-password";

// The real companion running a list while other processes change it, against the stand-in
// site on the real clock.
class ListOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_site.started());
        m_dir = sim::testing::makeScratchFolder("list_owner_test");
        m_config = sim::testing::writeRoutedSettings(m_dir, m_site);
        fs::create_directory(m_dir / "lists");
        m_list = (m_dir / "lists" / "list.qvl").string();
        const sim::testing::MinuteAuction auction =
            sim::testing::auctionEndingOnAMinute(m_site, 20);
        m_id = auction.id;
        m_end = auction.end;
        ASSERT_EQ(cli({"new", m_list, "--user", sim::kDemoUser1, "--password-stdin"},
                      std::string(kPassword) + "\n"),
                  0)
            << m_out;
        ASSERT_EQ(cli({"add", m_list, m_id, "--fetch"}), 0) << m_out;
    }
    void TearDown() override {
        m_run.reset();
        fs::remove_all(m_dir);
    }

    // A command run in this process, which is another process than the running one.
    int cli(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in(input);
        std::ostringstream o, e;
        int status = runCli(args, in, o, e);
        m_out = o.str() + e.str();
        return status;
    }
    std::vector<std::string> binary(std::vector<std::string> args) const {
        args.insert(args.begin(), {SORVIKAN_CLI_BINARY, "--config", m_config.string()});
        return args;
    }
    // A companion process with its output and errors in the file.
    static std::unique_ptr<test::ChildProcess> start(std::vector<std::string> args,
                                                     const fs::path& output) {
        return std::make_unique<test::ChildProcess>(
            std::move(args), test::ChildProcessOptions::intoFile(output, true));
    }
    // Starts `run` and waits until it has signed in and takes changes.
    void startRun() {
        m_run = start(binary({"run", m_list, "--no-refresh"}), m_dir / "run.out");
        ASSERT_TRUE(m_run->started());
        ASSERT_TRUE(m_run->waitForOutput("login ok", 10s)) << m_run->output();
        ASSERT_TRUE(fs::exists(fs::path(m_dir / "lists" / ".list.qvl.sock")));
    }
    bool waitForLog(const std::string& text, std::chrono::seconds limit) {
        return m_run->waitForOutput(text, limit);
    }
    std::string runLog() const { return m_run->output(); }
    int stopRun() { return m_run->stop(SIGTERM, 2min).value_or(-1); }
    sim::WallMicros dueIn(int lead) const {
        sim::WallMicros now = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        return (now / sim::kMicrosPerSecond + lead) * sim::kMicrosPerSecond;
    }
    std::vector<std::string> reserveArgs(sim::WallMicros due) const {
        return {"reserve",
                m_list,
                m_id,
                "--amount",
                "90000",
                "--seconds",
                std::to_string((m_end - due) / sim::kMicrosPerSecond)};
    }
    std::vector<sim::RecordedBid> bids() {
        std::vector<sim::RecordedBid> out;
        m_site.server().state().access([&](sim::SiteData& data) {
            for (const auto& b : data.bids)
                if (b.auctionId == m_id) out.push_back(b);
        });
        return out;
    }
    bool waitForPlacedBid(std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& b : bids())
                if (b.stage == "place") return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    Json listJson() {
        EXPECT_EQ(cli({"show", m_list}), 0) << m_out;
        return Json::parse(m_out);
    }
    Json auction() {
        const Json list = listJson();
        for (const Json& a : list["auctions"])
            if (a["AuctionId"].get<std::string>() == m_id) return a;
        ADD_FAILURE() << "no auction " << m_id;
        return {};
    }
    // Temporary files of saves of the list in its folder.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> names;
        std::regex pattern(R"(\.list\.qvl\.[A-Za-z0-9]{6})");
        for (const auto& entry : fs::directory_iterator(m_dir / "lists")) {
            std::string name = entry.path().filename().string();
            if (std::regex_match(name, pattern)) names.push_back(name);
        }
        return names;
    }
    void expectOneAcceptedBidIn(sim::WallMicros due) {
        std::vector<sim::RecordedBid> recorded = bids();
        ASSERT_EQ(recorded.size(), 2u);
        EXPECT_EQ(recorded[0].stage, "preview");
        EXPECT_EQ(recorded[1].stage, "place");
        EXPECT_TRUE(recorded[1].accepted);
        // The chain starts at most two seconds ahead; its final request reaches the site at the
        // moment itself (a few ms early at most).
        EXPECT_GE(recorded[0].arrivalWall, due - 2 * sim::kMicrosPerSecond);
        EXPECT_GE(recorded[1].arrivalWall, due - 100'000);
        EXPECT_LT(recorded[1].arrivalWall, due + sim::kMicrosPerSecond);
    }

    sim::testing::RunningSite m_site{
        sim::demoCatalogue(sim::SiteClock().now(), {{sim::kDemoUser1, kPassword}})};
    fs::path m_dir, m_config;
    std::string m_list, m_id, m_out;
    sim::WallMicros m_end = 0;
    std::unique_ptr<test::ChildProcess> m_run;
};

// A reservation made while `run` runs reaches it and fires in its second; what cannot run
// beside the owner is refused naming it and changes nothing.
TEST_F(ListOwnerTest, ReservationMadeWhileRunRunsFiresAndSecondWritersAreRefused) {
    startRun();
    const std::string owner = "sorvikan-cli run (pid " + std::to_string(m_run->pid()) + ")";
    for (const std::vector<std::string>& refused : {std::vector<std::string>{"run", m_list},
                                                    {"refresh", m_list},
                                                    {"bid", m_list, m_id},
                                                    {"new", m_list, "--force"}}) {
        EXPECT_EQ(cli(refused), 1) << refused[0];
        EXPECT_NE(m_out.find(owner), std::string::npos) << refused[0] << ": " << m_out;
    }
    EXPECT_EQ(auction()["BidPrice"], 0);

    sim::WallMicros due = dueIn(3);
    ASSERT_EQ(cli(reserveArgs(due)), 0) << m_out;
    ASSERT_TRUE(waitForPlacedBid(10s)) << runLog();
    EXPECT_TRUE(waitForLog("bid placed: 90000 yen", 5s)) << runLog();
    EXPECT_EQ(stopRun(), 0);
    std::string log = runLog();
    EXPECT_NE(log.find("change from another process: reserve"), std::string::npos) << log;
    expectOneAcceptedBidIn(due);
    Json a = auction();
    EXPECT_EQ(a["BidValue"], 2);
    EXPECT_EQ(a["BidPrice"], 90000);
}

// Twenty editing commands at once, as separate processes, with and without a running owner:
// every one of them is kept.
TEST_F(ListOwnerTest, ParallelEditsAreAllKept) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 20; ++i) ids.push_back("x" + std::to_string(i));
    std::vector<std::string> add{"add", m_list};
    add.insert(add.end(), ids.begin(), ids.end());
    ASSERT_EQ(cli(add), 0) << m_out;
    for (bool withOwner : {false, true}) {
        SCOPED_TRACE(withOwner ? "run owns the list" : "no owner");
        if (withOwner) startRun();
        std::string tag = withOwner ? "owned-" : "free-";
        std::vector<std::unique_ptr<test::ChildProcess>> edits;
        for (std::size_t i = 0; i < ids.size(); ++i)
            edits.push_back(start(binary({"comment", m_list, tag + ids[i], ids[i]}),
                                  m_dir / ("comment" + std::to_string(i) + ".out")));
        for (const auto& edit : edits) EXPECT_EQ(edit->wait(60s), 0) << edit->output();
        if (withOwner) {
            EXPECT_EQ(stopRun(), 0);
        }
        int kept = 0;
        const Json list = listJson();
        for (const Json& a : list["auctions"]) {
            std::string id = a["AuctionId"];
            if (id.starts_with("x") && a["Comment"] == tag + id) ++kept;
        }
        EXPECT_EQ(kept, 20);
    }
}

// The list's folder disappears while `run` runs (saves fail): the bid still fires, the
// failure is reported, and the list is saved once the folder is back, leaving no temporary
// file (also none of an interrupted save before the run).
TEST_F(ListOwnerTest, FailedSavesDoNotStopBiddingAndAreMadeUpForLater) {
    std::ofstream(m_dir / "lists" / ".list.qvl.Ab12Cd") << "half a save";
    startRun();
    sim::WallMicros due = dueIn(4);
    ASSERT_EQ(cli(reserveArgs(due)), 0) << m_out;
    fs::rename(m_dir / "lists", m_dir / "gone");
    ASSERT_TRUE(waitForPlacedBid(10s)) << runLog();
    EXPECT_TRUE(waitForLog("SAVE FAILED", 5s)) << runLog();
    fs::rename(m_dir / "gone", m_dir / "lists");
    EXPECT_TRUE(waitForLog("saved again", 10s)) << runLog();
    std::string log = runLog();
    EXPECT_NE(log.find("bid placed: 90000 yen"), std::string::npos) << log;
    // Saved while still running: the file already shows the placed bid.
    Json a = auction();
    EXPECT_EQ(a["BidValue"], 2);
    EXPECT_EQ(stopRun(), 0);
    expectOneAcceptedBidIn(due);
    EXPECT_TRUE(temporaries().empty());
}

}  // namespace
}  // namespace sorvikan::cli
