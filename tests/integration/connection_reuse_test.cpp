// Connections kept between jobs, counted by the stand-in site: jobs of one user find the
// connection an earlier job left open, a broken exchange is never handed on, and a bid due soon
// finds its connections open before it starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../sim/sim_test_support.h"
#include "bidding/document_jobs.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "net/client_pool.h"
#include "net/comm_scheduler.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/job_runner.h"
#include "net/queue_dispatcher.h"
#include "net/session_client_factory.h"
#include "sim/test_certificates.h"
#include "site/item_info_job.h"

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;

constexpr int kServer = 3;

sim::SiteData catalogue() {
    sim::SiteData data;
    data.users["taro"] = sim::User{"taro", "tar0-pass"};
    data.users["hanako"] = sim::User{"hanako", "hana-pass"};
    data.users["seller1"] = sim::User{"seller1", "sell-pass"};
    data.sellers["seller1"] = sim::Seller{"seller1", 12, 12, 0, false, false};
    const sim::WallMicros now = sim::SiteClock().now();
    const sim::WallMicros minute = 60 * sim::kMicrosPerSecond;
    for (const char* id : {"r1001", "r1002", "r1003"}) {
        sim::Auction a;
        a.id = id;
        a.title = "テスト";
        a.sellerId = "seller1";
        a.startPrice = a.currentPrice = 1000;
        a.serverNumber = kServer;
        a.endTime = (now + 10 * minute) / minute * minute;
        data.auctions[id] = a;
    }
    return data;
}

class ConnectionReuseTest : public ::testing::Test {
protected:
    // With secureForms the stand-in also speaks https, and its bid forms post there: another
    // connection than the page's.
    explicit ConnectionReuseTest(bool secureForms = false)
        : m_site(catalogue()),
          m_secure(secureForms && startTls()),
          m_config(routedConfig()),
          m_session(sessionOptions(), {}, &m_jar),
          m_clients(std::make_shared<net::SessionClientFactory>(m_session)) {}
    ~ConnectionReuseTest() override {
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    }

    bool startTls() {
        m_folder = sim::testing::makeScratchFolder("connection-reuse");
        std::string error;
        return sim::writeTestCertificates(m_folder,
                                          sim::standInHostNames(m_site.server().site().siteDomain),
                                          m_certificates, error) &&
               m_site.server().startTls(0, m_certificates.certificate, m_certificates.key, &error);
    }
    core::SiteConfig routedConfig() {
        core::SiteConfig config = sim::testing::routedSiteConfig(m_site);
        if (m_secure)
            config.secureConnectTo = core::HostPort{"127.0.0.1", m_site.server().tlsPort()};
        return config;
    }
    net::SessionOptions sessionOptions() {
        net::SessionOptions options = sim::testing::routedSessionOptions(m_config);
        if (m_secure) options.caFile = m_certificates.authority.string();
        return options;
    }
    std::size_t connections() { return m_site.server().connectionsAccepted(); }

    // An item-information job that knows its auction's page server, so it asks one host.
    std::unique_ptr<site::ItemInfoJob> itemJob(const std::string& user, const std::string& id) {
        return std::make_unique<site::ItemInfoJob>(net::ConnectionInfo{m_clients, user, nullptr},
                                                   m_config, id, kServer);
    }
    // Runs the job to its end outside the scheduler; true when it read the page.
    static bool run(site::ItemInfoJob& job) {
        net::RunWithProgress(job, nullptr);
        return !job.failed() && !job.IsCancelled() && !job.pageText().empty();
    }

    sim::testing::RunningSite m_site;
    std::filesystem::path m_folder;
    sim::TestCertificates m_certificates;
    const bool m_secure;
    core::SiteConfig m_config;
    net::CookieJar m_jar;
    net::InternetSession m_session;
    std::shared_ptr<net::SessionClientFactory> m_clients;
};

TEST_F(ConnectionReuseTest, JobsOfOneUserShareTheirConnectionAndUsersKeepTheirOwn) {
    ASSERT_TRUE(m_site.started());
    const std::size_t before = connections();
    for (const char* id : {"r1001", "r1002", "r1003", "r1001", "r1002"}) {
        auto job = itemJob("taro", id);
        ASSERT_TRUE(run(*job)) << id;
    }
    EXPECT_EQ(connections() - before, 1u);

    // Another user's cookies must never ride on taro's client.
    auto other = itemJob("hanako", "r1001");
    ASSERT_TRUE(run(*other));
    EXPECT_EQ(connections() - before, 2u);

    // Through the scheduler's pool of threads as well, one after another.
    net::QueueDispatcher dispatcher;
    struct Ends : net::JobEndHandler {
        int ended = 0, read = 0;
        void onJobEnded(net::JobEnd, net::WorkerJob& job) override {
            ++ended;
            if (!job.failed() && !job.pageText().empty()) ++read;
        }
    } ends;
    net::CommScheduler scheduler(dispatcher, ends);
    for (int i = 0; i < 4; ++i) {
        scheduler.Submit(itemJob("taro", "r100" + std::to_string(1 + i % 3)));
        ASSERT_TRUE(dispatcher.runUntil([&] { return ends.ended == i + 1; }, 30s));
    }
    EXPECT_EQ(ends.read, 4);
    EXPECT_EQ(connections() - before, 2u);
}

TEST_F(ConnectionReuseTest, AClientCancelledMidExchangeIsNotHandedOn) {
    ASSERT_TRUE(m_site.started());
    auto warm = itemJob("taro", "r1001");
    ASSERT_TRUE(run(*warm));

    // The next answer never comes; the job is cancelled while it waits on its connection.
    m_site.server().faults().add({"/jp/auction/*", "", sim::FaultKind::NeverAnswer, 0, 1});
    auto stuck = itemJob("taro", "r1002");
    stuck->Start();
    std::this_thread::sleep_for(200ms);
    stuck->Cancel();
    ASSERT_TRUE(stuck->Wait(10s));
    EXPECT_TRUE(stuck->IsCancelled());

    // The user's next jobs read their pages: no client comes back cancelled or mid-answer.
    for (const char* id : {"r1002", "r1003"}) {
        auto next = itemJob("taro", id);
        EXPECT_TRUE(run(*next)) << core::cp932::toUtf8(next->errorMessage());
    }

    // A cancel that reaches a job after it gave its client back stops nothing of the job that
    // borrowed the client next.
    auto done = itemJob("taro", "r1001");
    ASSERT_TRUE(run(*done));
    m_site.server().faults().add({"/jp/auction/*", "", sim::FaultKind::Delay, 300, 1});
    auto slow = itemJob("taro", "r1003");
    slow->Start();
    std::this_thread::sleep_for(100ms);
    done->Cancel();
    ASSERT_TRUE(slow->Wait(10s));
    EXPECT_FALSE(slow->IsCancelled());
    EXPECT_FALSE(slow->failed()) << core::cp932::toUtf8(slow->errorMessage());
}

// The document's side with its own scheduler, on a clock the test moves.
class WarmUpTest : public ConnectionReuseTest {
protected:
    explicit WarmUpTest(bool secureForms = false)
        : ConnectionReuseTest(secureForms),
          m_clock(std::make_shared<core::FakeClock>(std::chrono::system_clock::now())),
          m_jobs(m_doc, m_dispatcher,
                 DocumentJobsServices{m_config, m_clients, m_clock, nullptr, nullptr, &m_settings,
                                      site::PreviousSignIn{true, &m_jar}}) {
        m_settings.setInt("Option", "HandleThumbnail", 0);
    }
    bool runJobs() {
        return m_dispatcher.runUntil([&] { return m_jobs.activeJobs() == 0; }, 30s);
    }
    bool waitForConnections(std::size_t count) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
            if (connections() >= count) return true;
        return false;
    }
    // The warm-up takes its clients from the pool and gives them back only once every
    // connection is open: a bid that starts while they are out finds none idle and opens
    // connections of its own. Asked once the warm-up's connections are counted, when its clients
    // are out already; they are back when the pool holds `count` idle again.
    bool waitForIdleClients(std::size_t count) {
        for (auto until = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
            if (m_session.clients().idleCount() >= count) return true;
        return false;
    }

    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    net::QueueDispatcher m_dispatcher;
    DocumentJobs m_jobs;
};

TEST_F(WarmUpTest, ABidDueSoonFindsItsConnectionsOpen) {
    ASSERT_TRUE(m_site.started());
    m_doc.restoreAccount("taro", "tar0-pass");
    m_jobs.ensureLogin(true);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);

    core::AucItem* item = m_doc.insertAuction(m_doc.createAuction({"r1001"}));
    item->GroupName.setKey("");
    const sim::Auction auction = m_site.server().state().access(
        [](sim::SiteData& data) { return *data.findAuction("r1001"); });
    item->EndTime =
        core::OleDate::fromTimeT(static_cast<std::time_t>(auction.endTime / sim::kMicrosPerSecond));
    item->CurrentPrice = auction.currentPrice;
    item->Title = "T";
    item->ServerNumber = kServer;
    item->AucItemValue = core::JobStatus::Done;
    item->setReservation(30, 1500);
    const auto fireAt =
        std::chrono::system_clock::from_time_t(*item->EndTime.toTimeT()) - std::chrono::seconds(30);

    // Far ahead nothing is opened; inside the warm-up window the plain item host and the page
    // server are, before any bid.
    const std::size_t before = connections();
    // The warm-up gives back the client it took, or the one it made when none was idle.
    const std::size_t idle = std::max<std::size_t>(m_session.clients().idleCount(), 1);
    m_clock->set(fireAt - 5min);
    m_jobs.bids().BidTick();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(connections(), before);
    m_clock->set(fireAt - 20s);
    m_jobs.bids().BidTick();
    ASSERT_TRUE(waitForConnections(before + 2));
    ASSERT_TRUE(waitForIdleClients(idle));
    EXPECT_EQ(m_jobs.activeJobs(), 0u);

    // The bid's whole chain (the item host's answer, the page server's form, both posts) runs
    // on those connections.
    m_clock->set(fireAt);
    m_jobs.bids().BidTick();
    ASSERT_EQ(m_jobs.activeJobs(), 1u);
    ASSERT_TRUE(
        m_dispatcher.runUntil([&] { return item->BidValue != core::BidStatus::Running; }, 30s));
    EXPECT_EQ(connections(), before + 2);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item->BidMsg);
    EXPECT_EQ(m_site.server().state().access([](sim::SiteData& data) { return data.bids.size(); }),
              2u);
}

class SecureFormWarmUpTest : public WarmUpTest {
protected:
    SecureFormWarmUpTest() : WarmUpTest(true) {}
};

TEST_F(SecureFormWarmUpTest, BidsDueSoonFindTheirFormHostOpenToo) {
    ASSERT_TRUE(m_site.started());
    ASSERT_TRUE(m_secure);
    m_doc.restoreAccount("taro", "tar0-pass");
    m_jobs.ensureLogin(true);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);

    // Two bids due in the same second: two clients are warmed, each with every connection.
    std::vector<core::AucItem*> items;
    for (const char* id : {"r1001", "r1002"}) {
        core::AucItem* item = m_doc.insertAuction(m_doc.createAuction({id}));
        item->GroupName.setKey("");
        const sim::Auction auction = m_site.server().state().access(
            [&](sim::SiteData& data) { return *data.findAuction(id); });
        item->EndTime = core::OleDate::fromTimeT(
            static_cast<std::time_t>(auction.endTime / sim::kMicrosPerSecond));
        item->CurrentPrice = auction.currentPrice;
        item->Title = "T";
        item->ServerNumber = kServer;
        item->AucItemValue = core::JobStatus::Done;
        item->setReservation(30, 1500);
        items.push_back(item);
    }
    const auto fireAt = std::chrono::system_clock::from_time_t(*items[0]->EndTime.toTimeT()) -
                        std::chrono::seconds(30);

    // A bid test learns where the page server's forms go: https, a connection of its own. Only
    // the client it ran on holds that connection.
    net::UnwatchedProgress progress;
    m_jobs.bids().BidTest({items[0]}, progress);
    ASSERT_EQ(m_site.server().state().access([](sim::SiteData& data) { return data.bids.size(); }),
              1u);

    // The refreshes that follow the bids read plain pages: only the bids' forms go over https.
    auto secure = [&] { return m_site.server().secureConnectionsAccepted(); };
    const std::size_t secureBefore = secure();
    // The warm-up gives back the two clients it takes, those it made when too few were idle.
    const std::size_t idle = std::max<std::size_t>(m_session.clients().idleCount(), 2);
    m_clock->set(fireAt - 20s);
    m_jobs.bids().BidTick();
    // The client of the bid test holds its https connection; the other warmed one opens one.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         secure() == secureBefore && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(secure(), secureBefore + 1);
    // The warm-up has its clients back once it opened everything; the bids come after.
    ASSERT_TRUE(waitForIdleClients(idle));

    m_clock->set(fireAt);
    m_jobs.bids().BidTick();
    ASSERT_EQ(m_jobs.activeJobs(), 2u);
    ASSERT_TRUE(runJobs());
    for (core::AucItem* item : items)
        EXPECT_EQ(item->BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(item->BidMsg);
    // Both chains posted their forms on the https connections opened ahead.
    EXPECT_EQ(secure(), secureBefore + 1);
}

}  // namespace
}  // namespace sorvikan::bidding
