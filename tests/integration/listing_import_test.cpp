// Importing from the stand-in site's search results and seller listings: the search-result job,
// the import's first step as the front end drives it, and sorvikan-cli import end to end.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "../sim/sim_test_support.h"
#include "cli/cli_app.h"
#include "core/cp932.h"
#include "core/memory_settings.h"
#include "core/text_table.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "site/search_result_job.h"
#include "tools/listing_fetch.h"

namespace sorvikan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kAuctions = 25;
constexpr sim::WallMicros kHour = 3600 * sim::kMicrosPerSecond;

// Formats an index as "x" plus three digits, so 7 gives "x007"; the buffer fits up to six digits
// and snprintf cuts anything longer.
std::string auctionId(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "x%03d", i);
    return id;
}

// x001 ... x025, each ending an hour after the one before (the lists' order); odd ones by
// "camera_shop" with a picture, even ones by "lens_shop"; every third on page server 3; the
// price is i thousand yen. "idle_shop" sells nothing.
sim::SiteData catalogue() {
    sim::SiteData data;
    for (const char* id : {"camera_shop", "lens_shop", "idle_shop"})
        data.sellers[id] = sim::Seller{id, 10, 10, 0};
    // Read once so every end time is relative to the same moment and the id order stays the
    // end-time order.
    const sim::WallMicros now = sim::SiteClock().now();
    for (int i = 1; i <= kAuctions; ++i) {
        sim::Auction& a = data.auctions[auctionId(i)];
        a.id = auctionId(i);
        a.sellerId = i % 2 ? "camera_shop" : "lens_shop";
        a.title = (i % 2 ? "カメラ 本体 No." : "レンズ No.") + std::to_string(i);
        a.category1 = "camera";
        a.startPrice = a.currentPrice = i * 1000;
        // x001 ends two hours from now and x025 twenty-six hours from now, so no auction ends
        // during a test.
        a.endTime = now + (i + 1) * kHour;
        a.serverNumber = i % 3 == 0 ? 3 : 0;
        a.description = {"説明"};
        if (i % 2) a.pictures = {"/i/" + a.id + "_80x60.jpg"};
    }
    return data;
}

class ListingImport : public ::testing::Test {
protected:
    // The members are built in declaration order, and each initialiser here uses the one declared
    // before it: the config needs the running site, the session needs the options from the config
    // and the jar. Reordering the fields would hand uninitialised members to these calls.
    ListingImport() : m_site(catalogue()), m_config(routed()), m_session(options(), {}, &m_jar) {}

    core::SiteConfig routed() { return sim::testing::routedSiteConfig(m_site); }
    net::SessionOptions options() { return sim::testing::routedSessionOptions(m_config); }
    net::ConnectionInfo connection() {
        return {std::make_shared<net::SessionClientFactory>(m_session), "", nullptr};
    }

    // b is the 1-based position of the first result and n the page size, so search(21, 4) starts
    // at x021.
    std::string search(int first, int perPage) {
        return "http://" + m_site.server().searchHost() + "/jp/search?b=" + std::to_string(first) +
               "&n=" + std::to_string(perPage);
    }
    std::string sellerListing(const std::string& seller, int perPage) {
        return "http://" + m_config.sellerListHost + "/jp/show/auctions?userID=" + seller +
               "&n=" + std::to_string(perPage);
    }

    // Starts the job and blocks until it ends, so the returned job's counters and entries are
    // final.
    std::unique_ptr<site::SearchResultJob> run(std::vector<std::string> starts, int limit) {
        auto job = std::make_unique<site::SearchResultJob>(connection(), m_config,
                                                           std::move(starts), limit);
        job->Start();
        job->Wait();
        return job;
    }

    static std::vector<std::string> ids(const std::vector<site::SearchResultEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.AuctionId);
        return out;
    }
    // Inclusive of both ends: range(1, 3) is x001, x002, x003.
    static std::vector<std::string> range(int first, int last, int step = 1) {
        std::vector<std::string> out;
        for (int i = first; i <= last; i += step) out.push_back(auctionId(i));
        return out;
    }

    sim::testing::RunningSite m_site;
    core::SiteConfig m_config;
    net::CookieJar m_jar;
    net::InternetSession m_session;
};

TEST_F(ListingImport, PageLimitCoversAllStartAddressesTogether) {
    ASSERT_TRUE(m_site.started());
    // Three pages of the first list (x001..x012), then only the first page of the second.
    auto job = run({search(1, 4), search(21, 4)}, 3);
    EXPECT_FALSE(job->failed()) << core::cp932::toUtf8(job->errorMessage());
    EXPECT_EQ(job->pagesRead(), 4);
    std::vector<std::string> expected = range(1, 12);
    for (const std::string& id : range(21, 24)) expected.push_back(id);
    EXPECT_EQ(ids(job->entries()), expected);
    EXPECT_EQ(job->newEntries(), 16);

    // Without a limit every page of both lists; the seller's auctions are all known by then.
    auto all = run({search(1, 4), sellerListing("camera_shop", 3)}, 0);
    // 25 results at 4 per page make 7 pages (six full, one with x025); camera_shop's 13 odd
    // auctions at 3 per page make 5 (four full, one with x025). The seller's auctions add no new
    // entries because the search already found them.
    EXPECT_EQ(all->pagesRead(), 7 + 5);
    EXPECT_EQ(all->newEntries(), kAuctions);
    EXPECT_EQ(ids(all->entries()), range(1, kAuctions));
    for (const site::SearchResultEntry& e : all->entries()) {
        // The digits after the leading "x" give the index the catalogue was built from.
        const int i = std::stoi(e.AuctionId.substr(1));
        EXPECT_EQ(e.ServerNumber, i % 3 == 0 ? 3 : 0) << e.AuctionId;
        EXPECT_EQ(e.SellerId, i % 2 ? "camera_shop" : "lens_shop") << e.AuctionId;
        // The picture link comes first and has no text; the title link fills it in.
        EXPECT_EQ(core::cp932::toUtf8(e.Title),
                  (i % 2 ? "カメラ 本体 No." : "レンズ No.") + std::to_string(i));
    }
}

TEST_F(ListingImport, OverlappingPagesStoreEachAuctionOnce) {
    ASSERT_TRUE(m_site.started());
    // With limit 1, each start address still reads its first page: x001..x005, x003..x007, then
    // lens_shop's x002 and x004. Their union is x001..x007, with each id stored once.
    auto job = run({search(1, 5), search(3, 5), sellerListing("lens_shop", 2)}, 1);
    EXPECT_EQ(job->pagesRead(), 3);
    EXPECT_EQ(ids(job->entries()), range(1, 7));
    EXPECT_EQ(job->newEntries(), 7);
}

TEST_F(ListingImport, RaisingTheLimitWhileTheJobRunsLetsItGoOn) {
    ASSERT_TRUE(m_site.started());
    // The first page is slow, so the new limit arrives before the job decides on page two.
    m_site.server().faults().add({"/jp/search", "", sim::FaultKind::Delay, 400, 1});
    site::SearchResultJob job(connection(), m_config, {search(1, 5)}, 1);
    job.Start();
    // The value checked is the limit the job was built with.
    EXPECT_EQ(job.setPageLimit(3), 1);
    job.Wait();
    EXPECT_FALSE(job.failed());
    EXPECT_EQ(job.pagesRead(), 3);
    // Three pages of five give x001..x015.
    EXPECT_EQ(ids(job.entries()), range(1, 15));
}

TEST_F(ListingImport, EmptyListingFailuresAndCancel) {
    ASSERT_TRUE(m_site.started());
    // An empty listing is one page read with no entries, and it is not a failure.
    auto empty = run({sellerListing("idle_shop", 20)}, 0);
    EXPECT_FALSE(empty->failed()) << core::cp932::toUtf8(empty->errorMessage());
    EXPECT_EQ(empty->pagesRead(), 1);
    EXPECT_TRUE(empty->entries().empty());

    // A page that is no list: the job fails with the site-answer text.
    auto profile = run({"http://" + m_config.sellerListHost + "/jp/user/camera_shop"}, 0);
    EXPECT_TRUE(profile->failed());
    EXPECT_EQ(profile->errorMessage(), core::text(core::TextId::BadResponse));
    EXPECT_EQ(profile->pagesRead(), 1);
    // An unknown seller's listing answers 404: the HTTP layer's text.
    auto unknown = run({sellerListing("nobody", 20)}, 0);
    EXPECT_TRUE(unknown->failed());
    EXPECT_EQ(unknown->errorMessage(), core::text(core::TextId::CannotConnect));
    EXPECT_EQ(unknown->pagesRead(), 0);

    // The second list fails: what the first one found stays.
    m_site.server().faults().add({"/jp/show/auctions", "", sim::FaultKind::Status500, 0, -1});
    auto broken = run({search(1, 5), sellerListing("camera_shop", 5)}, 1);
    m_site.server().faults().clear();
    EXPECT_TRUE(broken->failed());
    EXPECT_FALSE(broken->errorMessage().empty());
    EXPECT_EQ(broken->pagesRead(), 1);
    // The first start's single page (x001..x005) was read before the failure, and it is kept.
    EXPECT_EQ(ids(broken->entries()), range(1, 5));

    // Cancelled: no error text, what was found stays.
    m_site.server().faults().add({"/jp/search", "", sim::FaultKind::Delay, 2000, -1});
    site::SearchResultJob cancelled(connection(), m_config, {search(1, 5)}, 0);
    cancelled.Start();
    cancelled.Cancel();
    cancelled.Wait();
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_FALSE(cancelled.failed());
}

TEST_F(ListingImport, FetchStepAsTheFrontEndDrivesIt) {
    ASSERT_TRUE(m_site.started());
    core::MemorySettings settings;
    // A stored limit of 2 pages puts the slider at position 1, as the next two checks show.
    settings.setInt("DlgTakeInWizStart", "MaxPages", 2);
    {
        tools::ListingFetch fetch(connection(), m_config, {search(1, 4)}, settings);
        EXPECT_EQ(fetch.sliderPosition(), 1);
        EXPECT_EQ(fetch.limitText(), "2");
        fetch.start();
        EXPECT_EQ(fetch.resultText(), "");
        while (fetch.tick()) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(fetch.canProceed());
        // Two pages of four give x001..x008.
        EXPECT_EQ(ids(fetch.found()), range(1, 8));
        EXPECT_EQ(fetch.resultText(), core::text(core::TextId::RunSucceeded));
        EXPECT_EQ(core::cp932::toUtf8(fetch.progressText()), "2 ページ目（約8件）");
        EXPECT_EQ(core::cp932::toUtf8(fetch.foundText()), "8 件 のオークションが認識されました。");

        // A slow site: the user takes what has been found so far.
        m_site.server().faults().add({"/jp/search", "", sim::FaultKind::Delay, 300, -1});
        // Position 17 means no page limit, which is why MaxPages reads 0 once the fetch is
        // destroyed.
        fetch.setSliderPosition(17);
        EXPECT_EQ(fetch.limitText(), core::text(core::TextId::NoLimit));
        fetch.retry();
        EXPECT_TRUE(fetch.running());
        EXPECT_FALSE(fetch.canProceed());
        EXPECT_EQ(fetch.found().size(), 8u);  // kept until the new job hands over
        // "2 ページ目..." once two pages are in.
        while (fetch.tick() && fetch.progressText()[0] < '2') std::this_thread::sleep_for(10ms);
        // finishNow stops the slow job and keeps what it had; that is at least the earlier 8, and
        // less than all 25 because the delay holds back later pages.
        fetch.finishNow();
        EXPECT_FALSE(fetch.running());
        EXPECT_EQ(fetch.resultText(), core::text(core::TextId::RunInterrupted));
        const std::size_t taken = fetch.found().size();
        EXPECT_GE(taken, 8u);
        EXPECT_LT(taken, static_cast<std::size_t>(kAuctions));
        // After finishNow, a tick neither restarts anything nor changes the kept entries.
        EXPECT_FALSE(fetch.tick());
        EXPECT_EQ(fetch.found().size(), taken);

        // A retried job that ended between two polls has not handed its entries over: going on
        // then would take the stopped job's list.
        m_site.server().faults().clear();
        fetch.retry();
        while (fetch.running()) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(fetch.canProceed());
        EXPECT_EQ(fetch.found().size(), taken);
        // This single tick hands the finished job's entries over; only after it may the user go
        // on.
        EXPECT_FALSE(fetch.tick());
        EXPECT_TRUE(fetch.canProceed());
        EXPECT_EQ(ids(fetch.found()), range(1, kAuctions));

        // Closing the page while a job runs stops it.
        m_site.server().faults().add({"/jp/search", "", sim::FaultKind::Delay, 300, -1});
        fetch.retry();
    }
    // Destroying the fetch writes the slider's limit back, and no limit is stored as 0.
    EXPECT_EQ(settings.getInt("DlgTakeInWizStart", "MaxPages", -1), 0);
}

// sorvikan-cli import and search as a user runs them against the stand-in site.
class CliImport : public ListingImport {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_site.started());
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so m_dir gets the created
        // name.
        std::string pattern = (fs::temp_directory_path() / "cli_import.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir / "settings.ini")
            << "[Site]\nConnectTo=127.0.0.1:" << m_site.port()
            << "\n[Option]\nSecretKeyFolder=" << (m_dir / "keys").string() << "\n";
        m_list = (m_dir / "list.qvl").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the command inside the test process with empty input. Standard output goes to out only
    // when asked; errors always land in m_err so failed assertions can print them.
    int cli(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), {"--config", (m_dir / "settings.ini").string()});
        std::istringstream in;
        std::ostringstream o, e;
        int status = cli::runCli(args, in, o, e);
        if (out) *out = o.str();
        m_err = e.str();
        return status;
    }
    // show prints the list as JSON; only the auction ids are collected.
    std::set<std::string> listed() {
        std::string out;
        EXPECT_EQ(cli({"show", m_list}, &out), 0) << m_err;
        std::set<std::string> found;
        const nlohmann::json doc = nlohmann::json::parse(out);
        for (const auto& a : doc["auctions"]) found.insert(a["AuctionId"].get<std::string>());
        return found;
    }

    fs::path m_dir;
    std::string m_list;
    std::string m_err;
};

TEST_F(CliImport, ImportsThroughTheTakeInFilterAndSearchesTheList) {
    ASSERT_EQ(cli({"new", m_list}), 0) << m_err;
    ASSERT_EQ(cli({"add", m_list, auctionId(2), "--fetch"}), 0) << m_err;

    // Ten auctions on two pages; the filter keeps the camera pages from 3,000 to 7,000 yen.
    std::string out;
    // The page limit of 2 at 5 per page gives x001..x010. The filter keeps odd titles (those
    // containing 本体) priced from 3000 to 7000 yen.
    ASSERT_EQ(cli({"import", m_list, search(1, 5), "--max-pages", "2", "--price-from", "3000",
                   "--price-to", "7000", "--include", "本体"},
                  &out),
              0)
        << m_err << out;
    EXPECT_NE(out.find(auctionId(2) + "\t"), std::string::npos);
    EXPECT_NE(out.find("\talready in the list\n"), std::string::npos) << out;
    EXPECT_NE(out.find(auctionId(5) + "\tカメラ 本体 No.5\tkept\n"), std::string::npos) << out;
    EXPECT_NE(out.find(auctionId(4) + "\tレンズ No.4\tdropped\n"), std::string::npos) << out;
    // x003, x005 and x007 are kept; x001 and x009 fall outside the price range, and x004, x006,
    // x008, x010 lack 本体, which makes 6 dropped; x002 was already added.
    EXPECT_NE(out.find("10 found: 3 kept, 6 dropped, 1 already in the list\n"), std::string::npos)
        << out;
    EXPECT_EQ(listed(),
              (std::set<std::string>{auctionId(2), auctionId(3), auctionId(5), auctionId(7)}));

    // The search marks titles; the page text is searched with --html.
    ASSERT_EQ(cli({"search", m_list, "--include", "かめら"}, &out), 0) << m_err;
    EXPECT_EQ(out, auctionId(3) + "\tカメラ 本体 No.3\n" + auctionId(5) + "\tカメラ 本体 No.5\n" +
                       auctionId(7) + "\tカメラ 本体 No.7\n");
    ASSERT_EQ(cli({"search", m_list, "--exclude", "本体"}, &out), 0) << m_err;
    EXPECT_EQ(out, auctionId(2) + "\tレンズ No.2\n");
    ASSERT_EQ(cli({"search", m_list, "--include", "説明", "--html"}, &out), 0) << m_err;
    // All four auctions have the description 説明, so with --html each of them matches and gives one
    // line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    ASSERT_EQ(cli({"search", m_list, "--include", "説明"}, &out), 0) << m_err;
    // Without --html only titles are searched, and no title contains 説明.
    EXPECT_EQ(out, "");
    EXPECT_EQ(cli({"search", m_list}), 1);
    EXPECT_NE(m_err.find("キーワードを指定してください"), std::string::npos) << m_err;
}

TEST_F(CliImport, RefusesWhatIsNoListAndKeepsTheFile) {
    ASSERT_EQ(cli({"new", m_list}), 0) << m_err;
    // Each refused import exits 1: a host that is not the site, a single auction page, a refused
    // --pay value, a negative page limit, and a seller profile page.
    EXPECT_EQ(cli({"import", m_list, "http://www.example.org/jp/search"}), 1);
    EXPECT_EQ(cli({"import", m_list, "http://page." + m_config.siteTopHost + "/jp/auction/x001"}),
              1);
    EXPECT_EQ(cli({"import", m_list, search(1, 5), "--pay", "0x40"}), 1);
    EXPECT_EQ(cli({"import", m_list, search(1, 5), "--max-pages", "-1"}), 1);
    EXPECT_EQ(cli({"import", m_list, "http://" + m_config.sellerListHost + "/jp/user/camera_shop"}),
              1);
    // m_err holds only the last command's errors, here the profile page's bad-response text.
    EXPECT_NE(m_err.find("サーバーからのレスポンスが不正です"), std::string::npos) << m_err;
    EXPECT_TRUE(listed().empty());

    // The empty listing imports nothing and succeeds.
    std::string out;
    EXPECT_EQ(cli({"import", m_list, sellerListing("idle_shop", 5)}, &out), 0) << m_err;
    EXPECT_EQ(out, "0 found: 0 kept, 0 dropped, 0 already in the list\n");
}

TEST_F(CliImport, ParseListingPrintsEntriesAndTheNextPage) {
    auto page = m_site.get(m_config.sellerListHost, "/jp/show/auctions?userID=lens_shop&n=2");
    ASSERT_TRUE(page);
    const fs::path saved = m_dir / "listing.html";
    std::ofstream(saved, std::ios::binary) << page->body;
    std::string out;
    ASSERT_EQ(cli({"parse", "listing", saved.string(), "--host", m_config.sellerListHost}, &out), 0)
        << m_err;
    const auto j = nlohmann::json::parse(out);
    ASSERT_EQ(j["entries"].size(), 2u);
    EXPECT_EQ(j["entries"][0], (nlohmann::json{{"ServerNumber", 0},
                                               {"AuctionId", "x002"},
                                               {"Title", "レンズ No.2"},
                                               {"SellerId", "lens_shop"}}));
    EXPECT_EQ(j["entries"][1]["ServerNumber"], 0);
    // The next link starts at b=3, the third result, after two results per page.
    EXPECT_EQ(j["next"],
              "http://" + m_config.sellerListHost + "/jp/show/auctions?userID=lens_shop&b=3&n=2");

    std::ofstream(m_dir / "other.html") << "<html>maintenance</html>";
    // A page with no listing makes parse exit 1 with the bad-response text.
    EXPECT_EQ(cli({"parse", "listing", (m_dir / "other.html").string()}), 1);
    EXPECT_NE(m_err.find("サーバーからのレスポンスが不正です"), std::string::npos);
}

}  // namespace
}  // namespace sorvikan
