// The watch-list, bid-history and report jobs on pages the stand-in site never serves: a report
// page without its form, lists whose next link points back, a form action that is no address.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

#include "../net/loopback_server.h"
#include "core/text_table.h"
#include "site/bid_history_job.h"
#include "site/pirate_report_job.h"
#include "site/watch_list_jobs.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

using namespace std::chrono_literals;

// A loopback server answers any GET or POST path from `pages`, and LoopbackClients route the
// site's host names to it. A test fills `pages`, runs a job and then inspects `hits` and `posted`.
class ToolJobs : public ::testing::Test {
protected:
    void SetUp() override {
        // Handlers run on the server's threads, so they touch `pages`, `hits` and `posted` only
        // under `mutex`.
        server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            answer(req, res, true);
        });
        server.server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                // Recorded as host, path, a space and the raw body, for example
                // "page.auctions.sorvikan.test/jp/config/reviews aID=good&rating=1005".
                posted.push_back(req.get_header_value("Host") + req.path + " " + req.body);
            }
            answer(req, res, false);
        });
        // The server starts before the clients are built, since the clients need its port.
        server.start();
        clients = std::make_shared<testing::LoopbackClients>(server.port());
    }

    // A GET's query is part of the page's name; a POST's form fields are not.
    void answer(const httplib::Request& req, httplib::Response& res, bool withQuery) {
        std::string key = req.get_header_value("Host") + req.path;
        // Query fields are appended as name=value in the order req.params keeps them, joined by
        // '&', and the trailing '&' is dropped. Keys in `pages` must be written in that form.
        if (withQuery && !req.params.empty()) {
            key += '?';
            for (const auto& [name, value] : req.params) key += name + "=" + value + "&";
            key.pop_back();
        }
        std::lock_guard lock(mutex);
        auto it = pages.find(key);
        // An unknown page gets a 404, which the report job turns into CannotConnect in the
        // "nosuch" case.
        if (it == pages.end()) {
            res.status = 404;
            return;
        }
        ++hits[key];
        // Pages are stored as UTF-8 and sent in EUC-JP, as the site sends them.
        res.set_content(testing::eucJp(it->second), "text/html");
    }

    // Fails the test if the job has not ended within 20 seconds, which is how a read that loops
    // forever shows up.
    static void run(net::WorkerJob& job) {
        ASSERT_TRUE(job.Start());
        ASSERT_TRUE(job.Wait(20s)) << "the job hangs";
    }
    // Every job runs under the user key "user" on the shared loopback clients.
    net::ConnectionInfo connection() { return {clients, "user", nullptr}; }

    // Shared with the server's handler threads.
    std::mutex mutex;
    std::map<std::string, std::string> pages;
    std::map<std::string, int> hits;
    std::vector<std::string> posted;
    net::testing::LoopbackServer server;
    std::shared_ptr<testing::LoopbackClients> clients;
    core::SiteConfig site;
};

// A report needs the heading and a form with an absolute action on the review page. Without the
// form, or with a relative action, the job fails with BadResponse and posts nothing.
TEST_F(ToolJobs, ReportNeedsTheFormOnTheReviewPage) {
    const std::string reviews = "page.auctions.sorvikan.test/jp/show/reviews?aID=";
    pages[reviews + "noform"] = "<p>この商品への評価はまだありません。</p>";
    pages[reviews + "badaction"] =
        "<b>違反商品として申告する</b><form method=post action=\"/relative\">";
    pages[reviews + "good"] =
        "<b>違反商品として申告する</b><form method=post "
        "action=\"http://page.auctions.sorvikan.test/jp/config/reviews\">";
    pages["page.auctions.sorvikan.test/jp/config/reviews"] =
        "<BODY>違反商品の申告を受け付けました。</BODY>";

    for (const char* id : {"noform", "badaction"}) {
        SCOPED_TRACE(id);
        PirateReportJob job(connection(), site, id);
        run(job);
        EXPECT_TRUE(job.failed());
        EXPECT_EQ(job.errorMessage(), core::text(core::TextId::BadResponse));
    }
    EXPECT_TRUE(posted.empty());

    PirateReportJob good(connection(), site, "good");
    run(good);
    EXPECT_FALSE(good.failed()) << good.errorMessage();
    EXPECT_NE(good.pageText().find("<BODY>"), std::string::npos)
        << "the answer stays for the report";
    // The auction id and rating=1005 go to the form's action as the POST body.
    EXPECT_EQ(posted, (std::vector<std::string>{
                          "page.auctions.sorvikan.test/jp/config/reviews aID=good&rating=1005"}));

    // "nosuch" has no page, so the 404 shows up as CannotConnect.
    PirateReportJob missing(connection(), site, "nosuch");
    run(missing);
    EXPECT_TRUE(missing.failed());
    EXPECT_EQ(missing.errorMessage(), core::text(core::TextId::CannotConnect));
}

// The second watch-list page links back to the first, and the bid log links to itself. Each read
// stops at the repeated page without fetching it again, yet keeps what it read: a1 and a2, and one
// bid.
TEST_F(ToolJobs, PagesThatLinkBackEndTheRead) {
    const std::string my = "my.auctions.sorvikan.test";
    pages[my + "/jp/show/mystatus"] = "<A HREF=\"/jp/show/watchlist\">ウォッチリスト</A>";
    pages[my + "/jp/show/watchlist"] =
        "開催中のオークション<th>残り時間</th><input name=\"aidlist\" value=\"a1\">"
        "<A HREF=\"/jp/show/watchlist?apg=2\">\n次の20件</A>";
    pages[my + "/jp/show/watchlist?apg=2"] =
        "開催中のオークション<th>残り時間</th><input name=\"aidlist\" value=\"a2\">"
        "<A HREF=\"/jp/show/watchlist\">\n次の20件</A>";
    WatchListGetJob list(connection(), site);
    run(list);
    EXPECT_FALSE(list.failed()) << list.errorMessage();
    EXPECT_EQ(list.auctionIds(), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(hits[my + "/jp/show/watchlist"], 1);

    const std::string log = "page.auctions.sorvikan.test/jp/show/bid_hist?aID=loop&typ=log";
    pages[log] =
        "<b>入札の記録：</b><br>\n[12月 25日 9時 30分] taro 入札。 1,200<br>\n</td>"
        "<a href=\"/jp/show/bid_hist?aID=loop&typ=log\">\n次の50件</a>";
    BidHistoryJob history(connection(), site, "loop", "title", "");
    run(history);
    EXPECT_FALSE(history.failed()) << history.errorMessage();
    EXPECT_EQ(history.history().entries.size(), 1u);
    EXPECT_EQ(hits[log], 1);
}

}  // namespace
}  // namespace sorvikan::site
