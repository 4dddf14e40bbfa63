#include "bidding/document_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../sim/sim_test_support.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/memory_settings.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/queue_dispatcher.h"
#include "net/session_client_factory.h"
#include "qtimage/qt_image_codec.h"
#include "sim/demo_catalogue.h"
#include "site/chain_estimate.h"
#include "tools/site_date_check.h"

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
constexpr const char* kPassword = "test-password";

// The document's own operations against the stand-in site: what a user gets from adding and
// refreshing auctions.
class DocumentJobsTest : public ::testing::Test {
protected:
    DocumentJobsTest()
        : m_site(sim::demoCatalogue(sim::SiteClock().now(), {{sim::kDemoUser1, kPassword}})),
          m_config(routedConfig()),
          m_session(sessionOptions(), {}, &m_jar),
          m_jobs(
              m_doc, m_dispatcher,
              DocumentJobsServices{m_config, std::make_shared<net::SessionClientFactory>(m_session),
                                   std::make_shared<core::SystemClock>(),
                                   std::make_shared<qtimage::QtImageCodec>(), nullptr, &m_settings,
                                   site::PreviousSignIn{true, &m_jar}}) {
        m_doc.setPageUrlPrefix("http://" + m_config.itemPageHost() + "/jp/auction/");
    }

    core::SiteConfig routedConfig() { return sim::testing::routedSiteConfig(m_site); }
    net::SessionOptions sessionOptions() { return sim::testing::routedSessionOptions(m_config); }
    bool runJobs() {
        return m_dispatcher.runUntil([&] { return m_jobs.activeJobs() == 0; }, 60s);
    }

    // An auction of the catalogue that its plain item host sends to a numbered page server.
    std::string redirectedAuction() {
        std::string id;
        m_site.server().state().access([&](sim::SiteData& data) {
            for (auto& [key, a] : data.auctions)
                if (a.serverNumber != 0 && !a.sellerId.empty() && id.empty()) id = key;
        });
        return id;
    }

    sim::testing::RunningSite m_site;
    core::SiteConfig m_config;
    net::CookieJar m_jar;
    net::InternetSession m_session;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    net::QueueDispatcher m_dispatcher;
    DocumentJobs m_jobs;
};

TEST_F(DocumentJobsTest, AddingAnAuctionFetchesItsPagePictureAndSeller) {
    ASSERT_TRUE(m_site.started());
    std::string id = redirectedAuction();
    ASSERT_FALSE(id.empty());

    core::AucItem* item = m_doc.AddAuction(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Running);
    ASSERT_TRUE(runJobs());

    EXPECT_EQ(item->AucItemValue, core::JobStatus::Done) << item->AucItemMsg;
    EXPECT_FALSE(item->Title.empty());
    EXPECT_GT(item->CurrentPrice, 0);
    EXPECT_TRUE(item->EndTime.isValid());
    // The plain host redirected to a numbered server, which the auction now remembers.
    EXPECT_NE(item->ServerNumber, 0);
    EXPECT_NE(item->PageUrl.find("page" + std::to_string(item->ServerNumber) + "."),
              std::string::npos);
    EXPECT_FALSE(item->PageHtml.empty());
    EXPECT_EQ(item->ThumbnailValue, core::JobStatus::Done) << item->ThumbnailMsg;
    EXPECT_TRUE(item->hasThumbnail());
    core::Person* seller = item->seller();
    ASSERT_NE(seller, nullptr);
    EXPECT_EQ(seller->PersonInfoValue, core::JobStatus::Done)
        << core::cp932::toUtf8(seller->PersonInfoMsg);
    EXPECT_NE(seller->TotalRatings, 0x7FFFFFFF);
    EXPECT_TRUE(m_doc.isModified());
    // The page read tells the bids how the site answers before any bid was measured.
    EXPECT_TRUE(m_jobs.bids().chainEstimate().measured(m_config.itemPageHost()));
}

// The stand-in writes its titles as real HTML does; the list shows what the page means.
TEST_F(DocumentJobsTest, TitlesWrittenWithEntitiesReadAsTheyAreMeant) {
    ASSERT_TRUE(m_site.started());
    const std::string id = redirectedAuction();
    const std::string title = "Tom & Jerry <DVD> \"新品\" 'ｾｯﾄ'";
    m_site.server().state().access(
        [&](sim::SiteData& data) { data.findAuction(id)->title = title; });
    core::AucItem* item = m_doc.AddAuction(id);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Done) << item->AucItemMsg;
    EXPECT_EQ(core::cp932::toUtf8(item->Title), title);
}

TEST_F(DocumentJobsTest, OneSellerJobUpdatesTheSellerInEveryList) {
    ASSERT_TRUE(m_site.started());
    std::string id = redirectedAuction(), sellerId;
    m_site.server().state().access(
        [&](sim::SiteData& data) { sellerId = data.findAuction(id)->sellerId; });
    core::Person* favourite = m_doc.addToList(core::PersonListKind::Favourites, sellerId);
    ASSERT_NE(favourite, nullptr);
    m_doc.AddAuction(id);
    ASSERT_TRUE(runJobs());
    core::Person* main = m_doc.sellers().find(sellerId);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->PersonInfoValue, core::JobStatus::Done);
    EXPECT_EQ(favourite->PersonInfoValue, core::JobStatus::Done);
    EXPECT_NE(main->TotalRatings, 0x7FFFFFFF);
    EXPECT_EQ(favourite->TotalRatings, main->TotalRatings);
    EXPECT_EQ(favourite->IsStore, main->IsStore);
}

TEST_F(DocumentJobsTest, FaultsShowTheirTextsAndRefreshRecovers) {
    ASSERT_TRUE(m_site.started());
    std::string id = redirectedAuction();
    core::AucItem* item = m_doc.AddAuction(id);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(item->AucItemValue, core::JobStatus::Done);

    // Every item page answers 500: the refresh fails with the communication text and keeps the
    // data it had.
    std::string title = item->Title;
    sim::FaultRule rule;
    rule.kind = sim::FaultKind::Status500;
    rule.path = "/jp/auction/*";
    m_site.server().faults().add(rule);
    m_doc.RefreshAuctions({item}, false);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Failed);
    EXPECT_FALSE(item->AucItemMsg.empty());
    EXPECT_EQ(item->Title, title);

    m_site.server().faults().clear();
    m_doc.RefreshAuctions({item}, false);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Done) << item->AucItemMsg;
}

// The site drops the session and answers a refresh with its request to sign in: the auction
// keeps what it had, the login counts as gone at once, and the next tick signs in again.
TEST_F(DocumentJobsTest, ARefreshThatMeetsTheSignInPageSignsInAgain) {
    ASSERT_TRUE(m_site.started());
    m_site.server().state().access(
        [](sim::SiteData& data) { data.users.at(sim::kDemoUser1).password = "pw1"; });
    m_doc.restoreAccount(sim::kDemoUser1, "pw1");
    m_doc.EnsureLogin(true);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn) << m_doc.loginMessage();
    std::string id = redirectedAuction();
    core::AucItem* item = m_doc.AddAuction(id);
    ASSERT_TRUE(runJobs());
    const std::string title = item->Title;

    sim::FaultRule rule;
    rule.kind = sim::FaultKind::SignIn;
    rule.path = "/jp/auction/*";
    rule.remaining = 1;
    m_site.server().faults().add(rule);
    const auto sessions = [&] {
        return m_site.server().state().access(
            [](sim::SiteData& data) { return data.sessions.size(); });
    };
    const std::size_t before = sessions();
    m_doc.RefreshAuctions({item}, false);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Failed);
    EXPECT_EQ(item->AucItemMsg, core::text(core::TextId::SessionExpiredOnRefresh));
    EXPECT_EQ(item->Title, title);
    // Signed in again at once, without waiting for a tick.
    EXPECT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn) << m_doc.loginMessage();
    EXPECT_EQ(sessions(), before + 1);
    m_doc.RefreshAuctions({item}, false);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(item->AucItemValue, core::JobStatus::Done) << item->AucItemMsg;
}

TEST_F(DocumentJobsTest, CancelAllStopsWaitingJobsAndResetsTheirStatus) {
    ASSERT_TRUE(m_site.started());
    std::vector<std::string> ids;
    m_site.server().state().access([&](sim::SiteData& data) {
        for (auto& [key, a] : data.auctions) ids.push_back(key);
    });
    ASSERT_GT(ids.size(), 20u);
    std::vector<std::string> sellers;
    m_site.server().state().access([&](sim::SiteData& data) {
        for (auto& [key, s] : data.sellers) sellers.push_back(key);
    });
    m_doc.AddAuctions(ids);
    for (const std::string& seller : sellers)
        if (core::Person* person = m_doc.addToList(core::PersonListKind::Favourites, seller))
            m_doc.startPersonInfo(*person);
    EXPECT_GT(m_jobs.activeJobs(), 10u);
    m_jobs.cancelAll();
    // The tick starts nothing until the stopped jobs have ended.
    EXPECT_TRUE(m_jobs.bids().cancellingAll());
    ASSERT_TRUE(runJobs());
    EXPECT_FALSE(m_jobs.bids().cancellingAll());
    for (core::AucItem* item : m_doc.auctions())
        EXPECT_NE(item->AucItemValue, core::JobStatus::Running) << item->AuctionId;
    for (core::Person* person : m_doc.favourites())
        EXPECT_NE(person->PersonInfoValue, core::JobStatus::Running) << person->SellerId();
}

TEST_F(DocumentJobsTest, AJobOfTheOldListNeverWritesIntoTheNewOne) {
    ASSERT_TRUE(m_site.started());
    const std::string id = redirectedAuction();
    sim::FaultRule slow;
    slow.kind = sim::FaultKind::Delay;
    slow.delayMs = 800;
    slow.path = "/jp/auction/*";
    m_site.server().faults().add(slow);
    m_doc.AddAuction(id);
    ASSERT_GT(m_jobs.activeJobs(), 0u);

    // Another list is opened while the refresh runs; it holds an auction of the same ID.
    m_doc.deleteContents();
    core::AucItem* fresh = m_doc.insertAuction(m_doc.createAuction({id}));
    ASSERT_NE(fresh, nullptr);
    fresh->Title = "the new list's own title";
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(fresh->Title, "the new list's own title");
    EXPECT_EQ(fresh->AucItemValue, core::JobStatus::None);
    EXPECT_EQ(fresh->CurrentPrice, 0);
    EXPECT_FALSE(fresh->hasThumbnail());
}

}  // namespace
}  // namespace sorvikan::bidding

namespace sorvikan::bidding {
namespace {

// A bid holding its final request for its moment was made for the reservation as it stood: set
// again or cancelled meanwhile, the held request never goes out.
TEST_F(DocumentJobsTest, AReservationChangedWhileItsBidHoldsSendsNothingOfTheOld) {
    ASSERT_TRUE(m_site.started());
    m_doc.restoreAccount(sim::kDemoUser1, kPassword);
    m_jobs.bids().EnsureLogin(true);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);
    struct Case {
        const char* name;
        std::function<void(core::AucItem&)> change;
    } cases[] = {
        {"cancelled", [&](core::AucItem& item) { m_doc.cancelReservations({&item}); }},
        {"set again", [&](core::AucItem& item) { m_doc.reserveOne(item, item.BidTime, 80000); }},
    };
    std::vector<std::string> ids;
    m_site.server().state().access([&](sim::SiteData& data) {
        for (auto& [key, a] : data.auctions)
            if (!a.deleted && !a.closedEarly && a.reservePrice == 0 && a.endTime > 0)
                ids.push_back(key);
    });
    ASSERT_GE(ids.size(), std::size(cases));
    std::size_t n = 0;
    for (const Case& c : cases) {
        const std::string id = ids[n++];
        // Ends on a whole minute at least 20 s away (the site writes minutes); due 3 s from now.
        const auto now = std::chrono::system_clock::now();
        const auto end = std::chrono::ceil<std::chrono::minutes>(now + 20s);
        const auto due = std::chrono::ceil<std::chrono::seconds>(now) + 3s;
        m_site.server().state().access([&](sim::SiteData& data) {
            data.findAuction(id)->endTime =
                std::chrono::duration_cast<std::chrono::microseconds>(end.time_since_epoch())
                    .count();
        });
        m_doc.AddAuction(id);
        ASSERT_TRUE(runJobs());
        core::AucItem* item = m_doc.findAuction(id);
        ASSERT_NE(item, nullptr);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(end - due).count();
        m_doc.reserveOne(*item, static_cast<std::int32_t>(seconds), 50000);
        // Ticks as the front end does, from two seconds ahead: the early start, then the hold.
        for (auto tick = due - 2s + 5ms; item->BidValue != core::BidStatus::Running && tick < due;
             tick += 1s) {
            std::this_thread::sleep_until(tick);
            m_jobs.bids().BidTick();
        }
        ASSERT_EQ(item->BidValue, core::BidStatus::Running) << c.name;
        ASSERT_TRUE(
            m_dispatcher.runUntil([&] { return m_jobs.scheduler().holdingCount() == 1; }, 10s))
            << c.name;
        c.change(*item);
        ASSERT_TRUE(runJobs());
        EXPECT_EQ(item->BidValue, core::BidStatus::None) << c.name;
        m_site.server().state().access([&](sim::SiteData& data) {
            for (const sim::RecordedBid& b : data.bids)
                EXPECT_FALSE(b.auctionId == id && b.stage == "place") << c.name;
        });
    }
}

}  // namespace
}  // namespace sorvikan::bidding

namespace sorvikan::bidding {
namespace {

// Item refreshes hand the Date headers of the site's answers to the check of the site's time:
// a site whose clock was set 30 s ahead since it was last measured is noticed by the next
// refresh; one that agrees is not.
TEST(DocumentJobsDates, ARefreshOfASiteWhoseClockMovedAsksForAMeasurement) {
    for (const int shift : {0, 30}) {
        SCOPED_TRACE(shift);
        sim::testing::RunningSite site(sim::demoCatalogue(sim::SiteClock().now(), {}));
        ASSERT_TRUE(site.started());
        site.server().state().clock().shift(std::chrono::seconds(shift));
        std::string id;
        site.server().state().access(
            [&](sim::SiteData& data) { id = data.auctions.begin()->first; });
        const core::SiteConfig config = sim::testing::routedSiteConfig(site);
        net::CookieJar jar;
        net::InternetSession session(sim::testing::routedSessionOptions(config), {}, &jar);
        core::MemorySettings settings;
        core::CVeltoDoc doc;
        net::QueueDispatcher dispatcher;
        auto clock = std::make_shared<core::SystemClock>();
        auto dates = std::make_shared<tools::SiteDateCheck>(clock);
        DocumentJobs jobs(
            doc, dispatcher,
            DocumentJobsServices{config, std::make_shared<net::SessionClientFactory>(session),
                                 clock, std::make_shared<qtimage::QtImageCodec>(), nullptr,
                                 &settings, site::PreviousSignIn{true, &jar}, dates});
        core::AucItem* item = doc.AddAuction(id);
        ASSERT_TRUE(dispatcher.runUntil([&] { return jobs.activeJobs() == 0; }, 60s));
        EXPECT_EQ(item->AucItemValue, core::JobStatus::Done) << item->AucItemMsg;
        EXPECT_EQ(dates->takeAsk(), shift != 0);
    }
}

}  // namespace
}  // namespace sorvikan::bidding
