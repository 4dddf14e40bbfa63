// Login and bids through the engine's own jobs, scheduler and HTTP session against the stand-in
// site running in-process on a loopback port.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bidding/bid_scheduler.h"
#include "bidding_test_support.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/text_table.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/job_runner.h"
#include "net/session_client_factory.h"
#include "sim/page_families.h"
#include "sim/site_server.h"
#include "site/bid_job.h"
#include "site/item_info_job.h"

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
using namespace sorvikan::core::literals;
using core::CVeltoDoc;

// The owner thread's side as a front end builds it: the scheduler runs the jobs, their ends
// come back through the dispatcher and go to the bidding side.
class Engine : public testing::RecordingJobs, private net::JobEndHandler {
public:
    struct BidEnd {
        core::BidStatus value;
        std::string message;
    };

    Engine(CVeltoDoc& document, core::Clock& clock, JobSetup setup)
        : doc(document),
          scheduler(dispatcher, *this),
          bidding(document, clock, *this, std::move(setup)) {
        doc.setJobs(this);
    }

    void submit(std::unique_ptr<net::WorkerJob> job) override { scheduler.Submit(std::move(job)); }
    void startItemInfo(core::AucItem& item) override {
        RecordingJobs::startItemInfo(item);
        const JobSetup& setup = bidding.jobSetup();
        submit(std::make_unique<site::ItemInfoJob>(setup.connection(doc.userId()), setup.site,
                                                   item.AuctionId, item.ServerNumber));
    }
    // Delivers job ends until nothing runs or waits.
    void settle() {
        ASSERT_TRUE(dispatcher.runUntil(
            [&] { return scheduler.runningCount() == 0 && scheduler.waitingCount() == 0; }, 30s));
    }

    CVeltoDoc& doc;
    net::QueueDispatcher dispatcher;
    net::CommScheduler scheduler;
    BidScheduler bidding;
    // The bid status each bid job's end left, before the refresh that follows it.
    std::vector<BidEnd> bidEnds;

private:
    void onJobEnded(net::JobEnd end, net::WorkerJob& job) override {
        core::AucItem* item = doc.findAuction(job.key());
        switch (end) {
            case net::JobEnd::Login:
                bidding.onLoginEnded(job, scheduler);
                break;
            case net::JobEnd::BidForItem:
                bidding.onBidEnded(job, scheduler);
                if (item) bidEnds.push_back({item->BidValue, item->BidMsg});
                break;
            case net::JobEnd::AucItem:
                if (!item) break;
                site::applyItemInfo(*item, static_cast<const site::ItemInfoJob&>(job));
                if (!job.IsCancelled() && item->AucItemValue == core::JobStatus::Done)
                    bidding.reviewAfterRefresh(*item);
                break;
            default:
                break;
        }
    }
};

class SiteFlowTest : public ::testing::Test {
protected:
    SiteFlowTest() : server(core::SiteConfig{}) {}

    void SetUp() override {
        sim::registerPageFamilies(server);
        const sim::WallMicros now = server.state().clock().now();
        sim::SiteData data;
        data.users["taro"] = sim::User{"taro", "tar0-pass"};
        data.users["hanako"] = sim::User{"hanako", "h&na ko%"};
        data.users["seller1"] = sim::User{"seller1", "sell-pass"};
        data.sellers["seller1"] = sim::Seller{"seller1", 12, 12, 0, false, false};
        for (const char* id : {"x1001", "x1002"}) {
            sim::Auction auction;
            auction.id = id;
            auction.title = "テスト商品";
            auction.sellerId = "seller1";
            auction.startPrice = 1000;
            auction.currentPrice = 1000;
            // On a whole minute, as the item page tells it: refreshes keep the same window.
            const sim::WallMicros minute = 60 * sim::kMicrosPerSecond;
            auction.endTime = (now + 2 * 24 * 3600 * sim::kMicrosPerSecond) / minute * minute;
            data.auctions[auction.id] = auction;
        }
        data.auctions["x1002"].reservePrice = 5000;
        server.setCatalogue(std::move(data));
        std::string error;
        ASSERT_TRUE(server.start("127.0.0.1", 0, &error)) << error;
        useSession(true);
    }
    void TearDown() override { server.stop(); }

    void useSession(bool multiLogon) {
        core::SiteConfig config = server.site();
        config.connectTo = core::HostPort{"127.0.0.1", server.port()};
        net::SessionOptions options;
        options.route = net::siteRoute(config);
        options.multiLogon = multiLogon;
        options.waitTimeout = 10s;
        session = std::make_unique<net::InternetSession>(options, std::filesystem::path(), &jar);
        setup.session = std::make_shared<net::SessionClientFactory>(*session);
        setup.site = server.site();
        setup.previousSignIn = site::PreviousSignIn{multiLogon, session->cookieJar()};
    }

    // One user's document and engine on the shared session and cookie jar.
    struct Account {
        CVeltoDoc doc;
        std::unique_ptr<Engine> engine;
    };
    std::unique_ptr<Account> account(const std::string& user, const std::string& password) {
        auto a = std::make_unique<Account>();
        a->doc.restoreAccount(user, password);
        a->engine = std::make_unique<Engine>(a->doc, clock, setup);
        return a;
    }
    std::unique_ptr<Account> signedIn(const std::string& user, const std::string& password) {
        auto a = account(user, password);
        a->engine->bidding.EnsureLogin(true);
        a->engine->settle();
        EXPECT_EQ(a->doc.loginState(), core::LoginPhase::LoggedIn)
            << core::cp932::toUtf8(a->doc.loginMessage());
        return a;
    }

    // The auction in the document, ending when the site says, reserved for the amount.
    core::AucItem& reserve(CVeltoDoc& doc, const std::string& id, std::int32_t amount,
                           std::int32_t seconds = 30) {
        core::AucItem* item = doc.insertAuction(doc.createAuction({id}));
        item->GroupName.setKey("");
        const sim::Auction auction = siteAuction(id);
        item->EndTime = core::OleDate::fromTimeT(
            static_cast<std::time_t>(auction.endTime / sim::kMicrosPerSecond));
        item->CurrentPrice = auction.currentPrice;
        item->Title = "T";
        item->setReservation(seconds, amount);
        item->AucItemValue = core::JobStatus::Done;
        return *item;
    }
    sim::Auction siteAuction(const std::string& id) {
        return server.state().access([&](sim::SiteData& data) { return *data.findAuction(id); });
    }
    std::size_t bidsReceived() {
        return server.state().access([](sim::SiteData& data) { return data.bids.size(); });
    }
    // The confirmations the site received, and those it took.
    std::pair<int, int> placeSteps() {
        return server.state().access([](sim::SiteData& data) {
            std::pair<int, int> out;
            for (const sim::RecordedBid& b : data.bids) {
                if (b.stage != "place") continue;
                ++out.first;
                if (b.accepted) ++out.second;
            }
            return out;
        });
    }
    // Ticks once a second until nothing runs; at most `ticks` of them.
    void tickAndSettle(Account& a, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            a.engine->bidding.BidTick();
            a.engine->settle();
            clock.advance(1s);
        }
    }
    // Moves the program's clock to `seconds` before the auction's end.
    void beforeEnd(const core::AucItem& item, int seconds) {
        clock.set(std::chrono::system_clock::from_time_t(*item.EndTime.toTimeT()) -
                  std::chrono::seconds(seconds));
    }

    sim::SiteServer server;
    net::CookieJar jar;
    std::unique_ptr<net::InternetSession> session;
    JobSetup setup;
    core::FakeClock clock{testing::localTime(2024, 5, 1, 11, 0, 0)};
};

TEST_F(SiteFlowTest, LoginOutcomes) {
    struct Case {
        const char* password;
        core::LoginPhase state;
        std::optional<core::TextId> message;
    } cases[] = {
        {"tar0-pass", core::LoginPhase::LoggedIn, std::nullopt},
        {"wrong", core::LoginPhase::Failed, core::TextId::WrongIdOrPassword},
        {"<b>tar0-pass</b>", core::LoginPhase::LoggedIn,
         std::nullopt},  // markup never reaches the hash
    };
    for (const Case& c : cases) {
        auto taro = account("taro", c.password);
        taro->engine->bidding.EnsureLogin(true);
        EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggingIn);
        taro->engine->settle();
        EXPECT_EQ(taro->doc.loginState(), c.state) << c.password;
        EXPECT_EQ(taro->doc.loginMessage(), c.message ? core::text(*c.message) : std::string_view())
            << c.password;
        EXPECT_EQ(taro->doc.loginTime(), clock.nowLocal());
    }
}

TEST_F(SiteFlowTest, ImageCodeRequestIsAFailure) {
    auto taro = account("taro", "wrong");
    for (int i = 0; i < 3; ++i) {
        taro->engine->bidding.EnsureLogin(true);
        taro->engine->settle();
    }
    taro->doc.restoreAccount("taro", "tar0-pass");
    taro->engine->bidding.EnsureLogin(true);
    taro->engine->settle();
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::Failed);
    EXPECT_EQ(taro->doc.loginMessage(), core::text(core::TextId::LoginServerBusy));
}

TEST_F(SiteFlowTest, WithoutMultiLogonAFailingLogoutEndsTheLogin) {
    useSession(false);
    server.faults().add(sim::FaultRule{"/config/login", "", sim::FaultKind::Status500, 0, 1});
    auto taro = account("taro", "tar0-pass");
    taro->engine->bidding.EnsureLogin(true);
    taro->engine->settle();
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::Failed);
    EXPECT_FALSE(taro->doc.loginMessage().empty());
    // Once the logout answers, the login goes through.
    taro->engine->bidding.EnsureLogin(true);
    taro->engine->settle();
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggedIn);
}

TEST_F(SiteFlowTest, TwoAccountsKeepTheirOwnCookies) {
    const std::string page = "http://page.auctions.sorvikan.test/jp/auction/x1001";
    auto taro = signedIn("taro", "tar0-pass");
    EXPECT_NE(jar.cookieHeader("taro", page), "");
    EXPECT_EQ(jar.cookieHeader("hanako", page), "");
    auto hanako = signedIn("hanako", "h&na ko%");
    EXPECT_NE(jar.cookieHeader("hanako", page), jar.cookieHeader("taro", page));

    // Each bid reaches the site under its own account, the password with "&" in it included.
    core::AucItem& first = reserve(taro->doc, "x1001", 1500);
    core::AucItem& second = reserve(hanako->doc, "x1001", 1800);
    taro->engine->bidding.BidNow({&first});
    taro->engine->settle();
    hanako->engine->bidding.BidNow({&second});
    hanako->engine->settle();
    EXPECT_EQ(first.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(first.BidMsg);
    EXPECT_EQ(second.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(second.BidMsg);
    const sim::Auction after = siteAuction("x1001");
    EXPECT_EQ(after.highestBidder, "hanako");
    EXPECT_EQ(after.maxBids.at("taro"), 1500);
    EXPECT_EQ(after.maxBids.at("hanako"), 1800);
}

TEST_F(SiteFlowTest, ReservationFiresThroughBothForms) {
    auto taro = signedIn("taro", "tar0-pass");
    core::AucItem& item = reserve(taro->doc, "x1001", 1500);
    // Three seconds before its window: further off than any early start.
    beforeEnd(item, 33);
    taro->doc.setLoginState(taro->doc.loginState(), std::nullopt, clock.nowLocal());
    taro->engine->bidding.BidTick();
    EXPECT_EQ(bidsReceived(), 0u);
    clock.advance(1s);
    taro->engine->bidding.BidTick();
    EXPECT_EQ(item.BidValue, core::BidStatus::Running);
    taro->engine->settle();
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item.BidMsg);
    EXPECT_EQ(item.BidMsg, "");
    // The refresh right after the bid shows the account leading.
    EXPECT_EQ(taro->engine->refreshed, (std::vector<std::string>{"x1001"}));
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Done) << core::cp932::toUtf8(item.AucItemMsg);
    EXPECT_EQ(item.HighestBidder, "taro");
    EXPECT_EQ(siteAuction("x1001").highestBidder, "taro");
    EXPECT_EQ(item.BidStatusText(), core::text(core::TextId::BidPlaced));
    // Past the end, the auction is refreshed until the site reports it ended.
    clock.advance(60s);
    taro->engine->bidding.BidTick();
    EXPECT_EQ(taro->engine->refreshed.size(), 2u);
}

TEST_F(SiteFlowTest, BelowTheReservePriceTheFinalPageSetsThePrice) {
    auto taro = signedIn("taro", "tar0-pass");
    core::AucItem& item = reserve(taro->doc, "x1002", 2000);
    ASSERT_EQ(item.CurrentPrice, 1000);
    taro->engine->bidding.BidNow({&item});
    taro->engine->settle();
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item.BidMsg);
    const sim::Auction after = siteAuction("x1002");
    ASSERT_FALSE(after.reserveMet());
    EXPECT_EQ(after.currentPrice, 2000);
    EXPECT_EQ(item.CurrentPrice, 2000);
}

TEST_F(SiteFlowTest, RefusedBidsFailWithTheSitesWord) {
    struct Case {
        const char* what;
        bool signIn;
        std::int32_t amount;
        core::BidStatus value;     // as the bid ended
        std::string_view message;  // a part of BidMsg
        core::BidStatus afterRefresh;
    } cases[] = {
        // The login form came back: the session is gone, the bid may fire again.
        {"not signed in", false, 1500, core::BidStatus::Failed,
         core::text(core::TextId::SessionExpired), core::BidStatus::None},
        // Too low stays too low: no retry.
        {"amount below the site's minimum", true, 10, core::BidStatus::Refused,
         "入札額が低すぎます"_sj, core::BidStatus::Refused},
    };
    for (const Case& c : cases) {
        auto taro = c.signIn ? signedIn("taro", "tar0-pass") : account("taro", "tar0-pass");
        core::AucItem& item = reserve(taro->doc, "x1001", c.amount);
        // The login is set aside so the bid meets the site as it is.
        taro->engine->bidding.StartBid(item, false);
        taro->engine->settle();
        ASSERT_EQ(taro->engine->bidEnds.size(), 1u) << c.what;
        EXPECT_EQ(taro->engine->bidEnds[0].value, c.value) << c.what;
        EXPECT_NE(taro->engine->bidEnds[0].message.find(c.message), std::string::npos)
            << c.what << ": " << core::cp932::toUtf8(taro->engine->bidEnds[0].message);
        EXPECT_EQ(siteAuction("x1001").bidCount, 0) << c.what;
        EXPECT_EQ(item.BidValue, c.afterRefresh) << c.what;
    }
}

// Faults inside a reservation's window, on the engine's ticks: each case states what the site
// took, what was sent, and the reservation's final status.
TEST_F(SiteFlowTest, FaultsInsideTheWindow) {
    struct Case {
        const char* what;
        std::function<void(sim::SiteServer&)> arm;
        int placesSent;
        int placesTaken;
        core::BidStatus final;
    } cases[] = {
        {"session dropped by the site",
         [](sim::SiteServer& site) {
             site.state().access([](sim::SiteData& d) { d.sessions.clear(); });
         },
         1, 1, core::BidStatus::Placed},
        {"refusal on the final page, then success",
         [](sim::SiteServer& site) {
             site.state().access([](sim::SiteData& d) {
                 d.armedRefusals.push_back({"place", "", "ただいま混雑しています。"});
             });
         },
         2, 1, core::BidStatus::Placed},
        {"confirmation's answer broken after the site took the bid",
         [](sim::SiteServer& site) {
             site.faults().add(
                 sim::FaultRule{"/jp/config/placebid_commit", "", sim::FaultKind::Truncate, 0, 1});
         },
         1, 1, core::BidStatus::Placed},
        {"confirmation's connection dropped",
         [](sim::SiteServer& site) {
             site.faults().add(
                 sim::FaultRule{"/jp/config/placebid_commit", "", sim::FaultKind::Drop, 0, 1});
         },
         // A dropped connection never reached the site's handler: nothing was taken, and
         // the refresh lets the reservation fire again.
         1, 1, core::BidStatus::Placed},
    };
    for (const Case& c : cases) {
        server.reset();
        auto taro = signedIn("taro", "tar0-pass");
        core::AucItem& item = reserve(taro->doc, "x1001", 1500);
        c.arm(server);
        beforeEnd(item, 30);
        taro->doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
        tickAndSettle(*taro, 8);
        const auto [sent, taken] = placeSteps();
        EXPECT_EQ(sent, c.placesSent) << c.what;
        EXPECT_EQ(taken, c.placesTaken) << c.what;
        EXPECT_EQ(item.BidValue, c.final) << c.what << ": " << core::cp932::toUtf8(item.BidMsg);
        EXPECT_EQ(siteAuction("x1001").highestBidder, "taro") << c.what;
        EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggedIn) << c.what;
    }
}

// The bid that meets the sign-in page signs in again at once, and the login's end starts the
// bid again in the same second: no tick runs between.
TEST_F(SiteFlowTest, ASessionLostInsideTheWindowIsBidAgainWithinItsSecond) {
    auto taro = signedIn("taro", "tar0-pass");
    int steps = 0;
    taro->engine->bidding.setStepRequest([&] {
        taro->engine->dispatcher.post([&] {
            ++steps;
            taro->engine->bidding.BidTick();
        });
    });
    core::AucItem& item = reserve(taro->doc, "x1001", 1500);
    server.state().access([](sim::SiteData& d) { d.sessions.clear(); });
    beforeEnd(item, 30);
    taro->doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
    taro->engine->bidding.BidTick();
    // The step asked for runs as the owner loop goes on, after the login's end.
    do taro->engine->settle();
    while (taro->engine->dispatcher.runPending() > 0);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(placeSteps(), std::make_pair(1, 1));
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item.BidMsg);
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggedIn);
    // A later login with nothing waiting for it asks for no step.
    taro->engine->bidding.EnsureLogin(true);
    taro->engine->settle();
    taro->engine->dispatcher.runPending();
    EXPECT_EQ(steps, 1);
}

TEST_F(SiteFlowTest, RefusedCredentialsAreNotTriedAgainUntilTheAccountChanges) {
    auto taro = account("taro", "wrong");
    core::AucItem& item = reserve(taro->doc, "x1001", 1500);
    beforeEnd(item, 30);
    int loginsSent = 0;
    for (int i = 0; i < 20; ++i) {
        taro->engine->bidding.BidTick();
        if (taro->doc.loginState() == core::LoginPhase::LoggingIn) ++loginsSent;
        taro->engine->settle();
        clock.advance(1s);
    }
    EXPECT_EQ(loginsSent, 1);
    EXPECT_EQ(taro->doc.loginMessage(), core::text(core::TextId::WrongIdOrPassword));
    EXPECT_EQ(item.BidValue, core::BidStatus::Failed);
    EXPECT_EQ(bidsReceived(), 0u);
    // The account set again: the next tick signs in and the bid goes out.
    taro->doc.restoreAccount("taro", "tar0-pass");
    tickAndSettle(*taro, 3);
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggedIn);
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item.BidMsg);
}

TEST_F(SiteFlowTest, LoginCommunicationFailuresAreRetriedWithinSecondsWhenABidIsDue) {
    server.faults().add(sim::FaultRule{"/config/login", "", sim::FaultKind::Status503, 0, 2});
    auto taro = account("taro", "tar0-pass");
    core::AucItem& item = reserve(taro->doc, "x1001", 1500);
    beforeEnd(item, 25);
    tickAndSettle(*taro, 8);
    EXPECT_EQ(taro->doc.loginState(), core::LoginPhase::LoggedIn);
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item.BidMsg);
    EXPECT_EQ(placeSteps(), std::make_pair(1, 1));
}

// Where the fake clock stands when the final request leaves tells how long the job held it.
TEST_F(SiteFlowTest, TheFinalRequestLeavesForItsMomentAndNeverAfterTheEnd) {
    struct Case {
        const char* name;
        std::int32_t bidTime;
        int tickBeforeEnd;  // seconds
        // Where the clock may stand once the bid is placed, in ms from the end.
        long long earliest, latest;
    } cases[] = {
        // Started two seconds early: held until just before its moment.
        {"early start", 30, 32, -30'200, -30'000},
        // A start inside the window is late already: sent at once, the clock never moves.
        {"late chain", 30, 20, -20'000, -20'000},
        // Due at the end itself (a second ahead: the chains before were quick): it leaves
        // before the end.
        {"due at the end", 0, 1, -1'000, -site::BidJob::kEndSafety.count()},
    };
    auto taro = signedIn("taro", "tar0-pass");
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "x3" + std::to_string(n++);
        server.state().access([&](sim::SiteData& data) {
            sim::Auction copy = *data.findAuction("x1001");
            copy.id = id;
            data.auctions[id] = copy;
        });
        core::AucItem& item = reserve(taro->doc, id, 1500, c.bidTime);
        beforeEnd(item, c.tickBeforeEnd);
        taro->doc.setLoginState(taro->doc.loginState(), std::nullopt, clock.nowLocal());
        taro->engine->bidding.BidTick();
        ASSERT_EQ(item.BidValue, core::BidStatus::Running) << c.name;
        taro->engine->settle();
        EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << c.name;
        EXPECT_EQ(siteAuction(id).highestBidder, "taro") << c.name;
        const auto end = std::chrono::system_clock::from_time_t(*item.EndTime.toTimeT());
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - end);
        EXPECT_GE(at.count(), c.earliest) << c.name;
        EXPECT_LE(at.count(), c.latest) << c.name;
    }
}

// A clock that stands still while a bid holds, until the test lets it go on.
class GateClock : public core::FakeClock {
public:
    using FakeClock::FakeClock;
    bool sleepUntil(TimePoint deadline) override {
        {
            std::unique_lock lock(m_gate);
            m_sleeping = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
        }
        return FakeClock::sleepUntil(deadline);
    }
    bool waitUntilSomeoneSleeps() {
        std::unique_lock lock(m_gate);
        return m_changed.wait_for(lock, 20s, [&] { return m_sleeping; });
    }
    void open() {
        std::lock_guard lock(m_gate);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_sleeping = false;
    bool m_open = false;
};

TEST_F(SiteFlowTest, AStopDuringTheHoldSendsNothing) {
    GateClock gate(clock.now());
    CVeltoDoc doc;
    doc.restoreAccount("taro", "tar0-pass");
    Engine engine(doc, gate, setup);
    engine.bidding.EnsureLogin(true);
    engine.settle();
    ASSERT_EQ(doc.loginState(), core::LoginPhase::LoggedIn);
    core::AucItem& item = reserve(doc, "x1001", 1500);
    gate.set(std::chrono::system_clock::from_time_t(*item.EndTime.toTimeT()) - 32s);
    doc.setLoginState(doc.loginState(), std::nullopt, gate.nowLocal());
    engine.bidding.BidTick();
    ASSERT_TRUE(gate.waitUntilSomeoneSleeps());
    // While it holds, it leaves its place to other jobs.
    ASSERT_TRUE(
        engine.dispatcher.runUntil([&] { return engine.scheduler.holdingCount() == 1; }, 20s));

    engine.scheduler.CancelAll();
    gate.open();
    engine.settle();
    EXPECT_EQ(placeSteps(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(bidsReceived(), 1u);  // the preview only
    EXPECT_EQ(item.BidValue, core::BidStatus::Stopped);
}

// The final request leaves so that it reaches the site at its moment: by half a round trip on
// the connection its form left open, by the handshake's round trip more when the site closed
// that connection during the hold (its keep-alive ran out), since a new one must be opened.
TEST_F(SiteFlowTest, AConnectionClosedDuringTheHoldSendsTheFinalRequestEarlierByItsSetUp) {
    server.setLatency(100ms);
    struct Case {
        const char* what;
        bool closedDuringHold;
        // Where the clock stands when the final request leaves, in ms from the end; the moment
        // is 30 s before it.
        long long earliest, latest;
    };
    const Case cases[] = {{"kept", false, -30'080, -30'040}, {"closed", true, -30'180, -30'140}};
    int n = 0;
    for (const Case& c : cases) {
        GateClock gate(clock.now());
        CVeltoDoc doc;
        doc.restoreAccount("taro", "tar0-pass");
        Engine engine(doc, gate, setup);
        engine.bidding.EnsureLogin(true);
        engine.settle();
        ASSERT_EQ(doc.loginState(), core::LoginPhase::LoggedIn) << c.what;
        const std::string id = "x4" + std::to_string(n++);
        server.state().access([&](sim::SiteData& data) {
            sim::Auction copy = *data.findAuction("x1001");
            copy.id = id;
            data.auctions[id] = copy;
        });
        core::AucItem& item = reserve(doc, id, 1500);
        const auto end = std::chrono::system_clock::from_time_t(*item.EndTime.toTimeT());
        gate.set(end - 32s);
        doc.setLoginState(doc.loginState(), std::nullopt, gate.nowLocal());
        engine.bidding.BidTick();
        ASSERT_TRUE(gate.waitUntilSomeoneSleeps()) << c.what;
        // The stand-in closes a connection idle for five seconds.
        if (c.closedDuringHold) std::this_thread::sleep_for(7s);
        gate.open();
        engine.settle();
        EXPECT_EQ(item.BidValue, core::BidStatus::Placed)
            << c.what << ": " << core::cp932::toUtf8(item.BidMsg);
        EXPECT_EQ(placeSteps().second, n) << c.what;
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(gate.now() - end);
        EXPECT_GE(at.count(), c.earliest) << c.what;
        EXPECT_LE(at.count(), c.latest) << c.what;
    }
}

TEST_F(SiteFlowTest, BidTestStopsAtThePreview) {
    auto taro = signedIn("taro", "tar0-pass");
    core::AucItem& item = reserve(taro->doc, "x1001", 1500);
    item.BidValue = core::BidStatus::Placed;
    net::UnwatchedProgress progress;
    const std::string report = taro->engine->bidding.BidTest({&item}, progress);
    EXPECT_NE(report.find("入札の確認"_sj), std::string::npos) << core::cp932::toUtf8(report);
    EXPECT_EQ(report.find("<FONT COLOR=\"red\">"), std::string::npos);
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed);
    const sim::Auction after = siteAuction("x1001");
    EXPECT_EQ(after.bidCount, 0);
    EXPECT_EQ(after.highestBidder, "");
    EXPECT_EQ(bidsReceived(), 1u);  // the preview only
}

}  // namespace
}  // namespace sorvikan::bidding
