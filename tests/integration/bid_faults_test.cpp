#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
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
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr const char* kPassword = "test-password";
constexpr const char* kControlHost = "page.auctions.sorvikan.test";
constexpr int kAmount = 90000;

// One fault met by the real `sorvikan-cli run` inside a reservation's window, on the real
// clock, against the stand-in on loopback. Everything the case states is read from the site's
// own record (GET /_control/bids) and from the list file the run saved.
struct FaultCase {
    const char* name;
    // Seconds from now to the moment the window opens.
    int lead = 4;
    // Before the run starts (after the list was made): the site, the list's folder.
    std::function<void(class BidFaultTest&)> before{};
    // While the run runs, polled every 50 ms until it returns true (or the case's time runs
    // out); nullptr to do nothing.
    std::function<bool(class BidFaultTest&)> during{};
    // The run is stopped (SIGTERM) once this holds, or when the time runs out.
    std::function<bool(class BidFaultTest&)> done{};
    int seconds = 12;
    // What must hold at the end.
    int placesTaken = 1;
    int placesSent = 1;
    int bidValue = 2;
    const char* messagePart = "";  // UTF-8, a part of BidMsg
    int wrongLogins = 0;           // wrong passwords the site counted
    int previews = -1;             // previews the site recorded; -1: not checked
};

class BidFaultTest : public ::testing::TestWithParam<FaultCase> {
public:
    void SetUp() override {
        ASSERT_TRUE(m_site.started());
        m_dir = sim::testing::makeScratchFolder("bid_fault_test");
        m_config = sim::testing::writeRoutedSettings(m_dir, m_site);
        m_list = (m_dir / "list.qvl").string();
        // At least 25 s away, so that the refreshes keep the window where it is.
        const sim::testing::MinuteAuction auction =
            sim::testing::auctionEndingOnAMinute(m_site, 25, true);
        m_id = auction.id;
        m_end = auction.end;
        ASSERT_EQ(cli({"new", m_list, "--user", sim::kDemoUser1, "--password-stdin"},
                      std::string(kPassword) + "\n"),
                  0)
            << m_out;
        ASSERT_EQ(cli({"add", m_list, m_id, "--fetch"}), 0) << m_out;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int cli(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in(input);
        std::ostringstream o, e;
        int status = runCli(args, in, o, e);
        m_out = o.str() + e.str();
        return status;
    }
    // The control interface, as a test driver outside the process would use it.
    Json control(const std::string& command, const Json& body = nullptr) {
        auto result = body.is_null() ? m_site.get(kControlHost, "/_control/" + command)
                                     : m_site.post(kControlHost, "/_control/" + command,
                                                   body.dump(), "application/json");
        EXPECT_TRUE(result) << command;
        if (!result) return {};
        EXPECT_EQ(result->status, 200) << command << ": " << result->body;
        return Json::parse(result->body, nullptr, false);
    }
    Json auction() {
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(runCli({"--config", m_config.string(), "show", m_list}, in, out, err), 0)
            << err.str();
        const Json doc = Json::parse(out.str(), nullptr, false);
        if (doc.is_object())
            for (const Json& a : doc["auctions"])
                if (a["AuctionId"].get<std::string>() == m_id) return a;
        ADD_FAILURE() << "no auction " << m_id;
        return {};
    }
    // The window opens `lead` whole seconds from now.
    void reserveIn(int lead) {
        const sim::WallMicros now = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
        const sim::WallMicros due = (now / sim::kMicrosPerSecond + lead) * sim::kMicrosPerSecond;
        ASSERT_EQ(cli({"reserve", m_list, m_id, "--amount", std::to_string(kAmount), "--seconds",
                       std::to_string((m_end - due) / sim::kMicrosPerSecond)}),
                  0)
            << m_out;
    }
    struct Record {
        int previews = 0, placesSent = 0, placesTaken = 0;
        sim::WallMicros lastTaken = 0;
    };
    Record record() {
        Record r;
        const Json bids = control("bids?auction=" + m_id)["bids"];
        for (const Json& b : bids) {
            if (b["stage"] == "preview") ++r.previews;
            if (b["stage"] != "place") continue;
            ++r.placesSent;
            if (b["accepted"] == true) {
                ++r.placesTaken;
                r.lastTaken = b["arrivalWallMicros"].get<sim::WallMicros>();
            }
        }
        return r;
    }
    bool userLeads() {
        bool leads = false;
        m_site.server().state().access([&](sim::SiteData& data) {
            leads = data.findAuction(m_id)->highestBidder == sim::kDemoUser1;
        });
        return leads;
    }
    int sessions() {
        int n = 0;
        m_site.server().state().access(
            [&](sim::SiteData& data) { n = static_cast<int>(data.sessions.size()); });
        return n;
    }
    int wrongPasswords() {
        int n = 0;
        m_site.server().state().access([&](sim::SiteData& data) {
            auto it = data.loginLocks.find(sim::kDemoUser1);
            n = it == data.loginLocks.end() ? 0 : it->second.failures;
        });
        return n;
    }

    // Runs the real program on the list until `done` holds or `seconds` pass, then stops it as
    // a user would (SIGTERM) and returns what it printed.
    std::string runProgram(const FaultCase& c) {
        test::ChildProcess run({SORVIKAN_CLI_BINARY, "--config", m_config.string(), "run", m_list},
                               test::ChildProcessOptions::intoFile(m_dir / "run.out"));
        if (!run.started()) {
            ADD_FAILURE() << "cannot start " << SORVIKAN_CLI_BINARY;
            return {};
        }
        m_runStart = Clock::now();
        const auto deadline = m_runStart + std::chrono::seconds(c.seconds);
        bool duringDone = !c.during;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            if (!duringDone) duringDone = c.during(*this);
            if (duringDone && c.done && c.done(*this)) break;
        }
        EXPECT_EQ(run.stop(SIGTERM, 2min), 0);
        return run.output();
    }
    std::string output() {
        std::ifstream in(m_dir / "run.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    sim::testing::RunningSite m_site{
        sim::demoCatalogue(sim::SiteClock().now(), {{sim::kDemoUser1, kPassword}})};
    fs::path m_dir, m_config;
    std::string m_list, m_id, m_out;
    sim::WallMicros m_end = 0;
    Clock::time_point m_runStart;
};

// The program has taken the outcome into its list: the status it saved is final.
bool settled(BidFaultTest& t, int bidValue) {
    return t.userLeads() && t.output().find("refreshed") != std::string::npos &&
           t.auction()["BidValue"] == bidValue;
}

TEST_P(BidFaultTest, Case) {
    const FaultCase& c = GetParam();
    reserveIn(c.lead);
    if (c.before) c.before(*this);
    const std::string printed = runProgram(c);
    const Record r = record();
    const Json a = auction();
    const bool leads = userLeads();
    const int value = a["BidValue"].get<int>();
    const std::string message = a["BidMsg"].get<std::string>();
    // Misreported: the list says placed or won while the site has no bid of the user leading,
    // or it shows a failure or an armed reservation while the user leads.
    const bool misreported = ((value == 2 || value == 9) && !leads) ||
                             (leads && (value == 0 || value == 1 || value == 3));
    const bool inWindow = r.placesTaken == 0 || r.lastTaken < m_end;
    std::cout << "| " << c.name << " | 1 | " << (r.placesTaken > 0 && inWindow ? 1 : 0) << " | "
              << (c.placesTaken > 0 && r.placesTaken == 0 ? 1 : 0) << " | "
              << (r.placesTaken > 1 ? 1 : 0) << " | " << (misreported ? 1 : 0) << " | previews "
              << r.previews << ", sent " << r.placesSent << ", taken " << r.placesTaken
              << ", BidValue " << value << " |\n";

    EXPECT_EQ(r.placesTaken, c.placesTaken) << printed;
    EXPECT_EQ(r.placesSent, c.placesSent) << printed;
    EXPECT_TRUE(inWindow);
    EXPECT_EQ(value, c.bidValue) << message << "\n" << printed;
    // A bid the login kept from starting is stored as failed (3) with the reason, and the run's
    // output says it too.
    EXPECT_TRUE(message.find(c.messagePart) != std::string::npos ||
                printed.find(c.messagePart) != std::string::npos)
        << message << "\n"
        << printed;
    EXPECT_FALSE(misreported) << printed;
    // A second spent waiting for a login under way keeps the login failure's text with nothing
    // in its brackets in the list; the run does not call that a failed bid.
    EXPECT_EQ(printed.find("bid failed: ログイン失敗のため入札できませんでした。（）"),
              std::string::npos)
        << printed;
    EXPECT_EQ(wrongPasswords(), c.wrongLogins);
    if (c.previews >= 0) {
        EXPECT_EQ(r.previews, c.previews) << printed;
    }

    if (value == 6) {
        // Stopped by the user: a new run inside the window leaves it alone.
        FaultCase again = c;
        again.before = nullptr;
        again.during = nullptr;
        again.done = nullptr;
        again.seconds = 3;
        const std::string second = runProgram(again);
        EXPECT_EQ(second.find("bid started"), std::string::npos) << second;
        EXPECT_EQ(record().placesSent, 0);
        EXPECT_EQ(auction()["BidValue"], 6);
        EXPECT_EQ(auction()["BidPrice"], kAmount) << "the amount stays visible";
    }
}

FaultCase leadsAndSettles(FaultCase c) {
    c.done = [](BidFaultTest& t) { return settled(t, 2); };
    return c;
}

const FaultCase kCases[] = {
    leadsAndSettles({"no fault", 4, nullptr, nullptr}),
    // The dropped session is met by the first preview, or by a renewal before it when the
    // machine is slow; either way one bid is sent and taken.
    leadsAndSettles({"session dropped inside the window", 8, nullptr,
                     // Once signed in, the site forgets every session before the window.
                     [](BidFaultTest& t) {
                         if (t.sessions() == 0) return false;
                         t.control("sessions/drop", Json::object());
                         return true;
                     },
                     nullptr, 24, 1, 1, 2, "", 0, -1}),
    leadsAndSettles(
        {"login answer truncated once, bid due", 3,
         [](BidFaultTest& t) {
             t.control("fault", {{"path", "/config/login"}, {"kind", "truncate"}, {"count", 1}});
         }}),
    leadsAndSettles(
        {"login 503 twice, bid due", 3,
         [](BidFaultTest& t) {
             t.control("fault", {{"path", "/config/login"}, {"kind", "status503"}, {"count", 2}});
         }}),
    leadsAndSettles(
        {"login hung, let go after 3 s, bid due", 3,
         [](BidFaultTest& t) {
             t.control("fault", {{"path", "/config/login"}, {"kind", "hang"}, {"count", 1}});
         },
         [](BidFaultTest& t) {
             if (Clock::now() - t.m_runStart < 3s) return false;
             t.control("faults/clear", Json::object());
             return true;
         }}),
    leadsAndSettles({"refusal on the final page, then success", 4,
                     [](BidFaultTest& t) {
                         t.control("bids/refuse-next",
                                   {{"stage", "place"}, {"text", "ただいま混雑しています。"}});
                     },
                     nullptr, nullptr, 12, 1, 2, 2}),
    leadsAndSettles({"confirmation's answer broken after the site took the bid", 4,
                     [](BidFaultTest& t) {
                         t.control("fault", {{"path", "/jp/config/placebid_commit"},
                                             {"kind", "truncate"},
                                             {"count", 1}});
                     }}),
    leadsAndSettles({"confirmation answered 500 after the site took the bid", 4,
                     [](BidFaultTest& t) {
                         // A 500 from the stand-in never reaches the handler: not taken, so
                         // the refresh lets the reservation fire again.
                         t.control("fault", {{"path", "/jp/config/placebid_commit"},
                                             {"kind", "status500"},
                                             {"count", 1}});
                     },
                     nullptr, nullptr, 12, 1, 1, 2}),
    {"wrong password: one try for the account", 3,
     [](BidFaultTest& t) {
         ASSERT_EQ(
             t.cli({"account", t.m_list, "--user", sim::kDemoUser1, "--password-stdin"}, "wrong\n"),
             0);
     },
     nullptr, nullptr, 9, 0, 0, 3, "ログイン失敗", 1},
    {"key file lost: the stored password is never sent", 3,
     [](BidFaultTest& t) { fs::remove_all(t.m_dir / "keys"); }, nullptr, nullptr, 7, 0, 0, 3,
     "アカウントを設定し直してください"},
    {"user stop while the bid runs", 3,
     [](BidFaultTest& t) {
         t.control("fault",
                   {{"path", "/jp/config/placebid"}, {"kind", "delay"}, {"delayMs", 3000}});
     },
     nullptr, [](BidFaultTest& t) { return t.output().find("bid started") != std::string::npos; },
     10, 0, 0, 6, ""},
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, BidFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& testInfo) {
                             std::string name;
                             for (const char* p = testInfo.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
}  // namespace sorvikan::cli
