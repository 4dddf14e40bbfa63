// The item-information, thumbnail and seller-information jobs against a loopback stand-in of
// the site: every site host is routed to one cpp-httplib server, which answers by Host.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../net/loopback_server.h"
#include "../support/cp932_text.h"
#include "core/atomic_file.h"
#include "core/auc_item.h"
#include "core/clock.h"
#include "core/cp932_literal.h"
#include "core/person.h"
#include "core/person_list.h"
#include "core/text_table.h"
#include "site/builtin_pictures.h"
#include "site/item_info_job.h"
#include "site/person_info_job.h"
#include "site/thumbnail_job.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
using namespace std::chrono_literals;

using test::sj;

// Reads a saved page as raw bytes; a failed read is reported by EXPECT_TRUE and gives an empty
// string, so the test goes on.
std::string rawPage(const std::string& name) {
    std::string bytes, error;
    EXPECT_TRUE(core::readWholeFile(std::filesystem::path(SORVIKAN_TEST_DATA) / "pages" / name,
                                    bytes, error));
    return bytes;
}

// Stands in for the picture library: the "picture" is any text not starting with "bad".
class FakeCodec : public ImageCodec {
public:
    std::optional<std::string> makeThumbnail(std::string_view picture) const override {
        // nullopt is the codec's failure, which the thumbnail job reports as no picture in the
        // brokenpic case.
        if (picture.starts_with("bad")) return std::nullopt;
        return "thumb:" + std::string(picture);
    }
};

// The item host of server 3; every item page in the table lives there.
const std::string kPage3 = "page3.auctions.sorvikan.test";

class SiteJobs : public ::testing::Test {
protected:
    void SetUp() override {
        // host + path -> status and body; the plain item host sends every auction to server 3.
        pages[kPage3 + "/jp/auction/b1"] = {503, rawPage("item_ended.html")};
        // Bodies are EUC-JP. After the marker text comes a spacer image with a relative path, then
        // the real picture; the result shows the spacer is not the picture returned.
        pages[kPage3 + "/jp/auction/thumb"] = {
            200, testing::eucJp("<a>Q</a>出品者への質問(0)<img src=\"/img/space.gif\">"
                                "<img src=\"http://img.auctions.sorvikan.test/p/1.jpg\">")};
        // The picture is on a host outside the site; whether it is fetched depends on the job's
        // outside flag.
        pages[kPage3 + "/jp/auction/outside"] = {
            200, testing::eucJp("出品者への質問(<img src=\"http://photos.example.org/a.jpg\">")};
        // A picture with no marker before it, so no picture is found.
        pages[kPage3 + "/jp/auction/nomarker"] = {
            200, "<img src=\"http://img.auctions.sorvikan.test/p/1.jpg\">"};
        pages[kPage3 + "/jp/auction/brokenpic"] = {
            200, testing::eucJp(
                     "出品者への質問(<img src=\"http://img.auctions.sorvikan.test/p/bad.jpg\">")};
        // bad.jpg is served but the codec rejects it; none.jpg is not in the table and answers
        // 404.
        pages[kPage3 + "/jp/auction/lostpic"] = {
            200, testing::eucJp(
                     "出品者への質問(<img src=\"http://img.auctions.sorvikan.test/p/none.jpg\">")};
        pages["img.auctions.sorvikan.test/p/1.jpg"] = {200, "JPEGDATA"};
        pages["img.auctions.sorvikan.test/p/bad.jpg"] = {200, "bad bytes"};
        pages["photos.example.org/a.jpg"] = {200, "OUTSIDE"};
        pages["sellers.auctions.sorvikan.test/jp/user/pc_shop"] = {200,
                                                                   rawPage("seller_profile.html")};
        // The profile's rating link is relative, so it is fetched from the profile's own host.
        pages["sellers.auctions.sorvikan.test/jp/show/rating"] = {
            200, rawPage("seller_rating_store_new.html")};
        // An absolute, upper-case link to a separate rating host.
        pages["sellers.auctions.sorvikan.test/jp/user/kimono_ya"] = {
            200,
            "<A HREF=\"http://rating.auctions.sorvikan.test/jp/show/rating?userID=kimono_ya\">" +
                testing::eucJp("評価") + "</A>"};
        pages["rating.auctions.sorvikan.test/jp/show/rating"] = {
            200, rawPage("seller_rating_counts.html")};
        // A profile with no rating link.
        pages["sellers.auctions.sorvikan.test/jp/user/nolink"] = {200, "<html>no link</html>"};
        // The link works, but its target is neither kind of rating page.
        pages["sellers.auctions.sorvikan.test/jp/user/oddpage"] = {
            200, "<A HREF=\"http://rating.auctions.sorvikan.test/odd\">" + testing::eucJp("評価") +
                     "</A>"};
        pages["rating.auctions.sorvikan.test/odd"] = {200, "<html>maintenance</html>"};

        // One handler serves all hosts. It looks pages up at request time, so a test may replace
        // an entry before starting a job.
        server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string host = req.get_header_value("Host");
            // The generic item host answers every path with a redirect to server 3, keeping the
            // path.
            if (host == "page.auctions.sorvikan.test") {
                res.set_redirect("http://" + kPage3 + req.path);
                return;
            }
            auto it = pages.find(host + req.path);
            if (it == pages.end()) {
                // Unknown paths give 404, but any server-7 host gives 500; this sets up the case
                // where the known server fails.
                res.status = host.starts_with("page7.") ? 500 : 404;
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "text/html");
        });
        server.start();
        // Clients are built after start() so they use the port the server was given.
        clients = std::make_shared<testing::LoopbackClients>(server.port());
    }

    // Jobs connect as 'user' through the routed clients, with the third field left null.
    net::ConnectionInfo connection() { return {clients, "user", nullptr}; }

    // An ASSERT in a helper only leaves the helper, so a failed start or a hang still lets the
    // test go on to its checks. The 20-second wait turns a hang into a failure.
    static void run(net::WorkerJob& job) {
        ASSERT_TRUE(job.Start());
        ASSERT_TRUE(job.Wait(20s)) << "the job hangs";
    }

    // Keyed by host followed by path, with no scheme.
    std::map<std::string, std::pair<int, std::string>> pages;
    net::testing::LoopbackServer server;
    std::shared_ptr<testing::LoopbackClients> clients;
    core::SiteConfig site;
    core::PersonList sellers;
};

TEST_F(SiteJobs, ItemFromTheGenericHostAfterTheKnownServerFails) {
    // The fake clock fixes the date the job sees as now, so the year given to the end time does
    // not change with the real date.
    auto december = std::make_shared<core::FakeClock>(
        std::chrono::system_clock::from_time_t(*testing::december().toTimeT()));
    // Server 7 is tried first and answers 500. The job falls back to the generic host, follows the
    // redirect, and records server 3 with that host's page prefix.
    ItemInfoJob job(connection(), site, "b1", 7, december);
    run(job);
    EXPECT_FALSE(job.failed()) << job.errorMessage();
    EXPECT_EQ(job.serverNumber(), 3);
    EXPECT_EQ(job.pagePrefix(), "http://" + kPage3 + "/jp/auction/");

    core::AucItem item(core::AucItemCreation("b1", 7), &sellers, nullptr);
    item.AucItemValue = core::JobStatus::Running;
    applyItemInfo(item, job);
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Done);
    EXPECT_EQ(item.Title, sj("ThinkPad X40 ジャンク"_sj))
        << "a busy-status page with the seller is read";
    EXPECT_EQ(item.EndTime, core::OleDate::fromParts(2027, 1, 5, 22, 30, 0));
    EXPECT_EQ(item.ServerNumber, 3);
    EXPECT_EQ(item.PageUrl, "http://" + kPage3 + "/jp/auction/");
    // The stored page carries a BASE element pointing at the prefix, so its relative links resolve
    // against the server that served it.
    EXPECT_NE(item.PageHtml.find("<BASE HREF=\"http://" + kPage3 + "/jp/auction/\">"),
              std::string::npos);
}

TEST_F(SiteJobs, ItemFailuresChangeOnlyTheStatus) {
    // No 'gone' page exists, so the request answers 404.
    ItemInfoJob missing(connection(), site, "gone", 0);
    run(missing);
    ItemInfoJob cancelled(connection(), site, "b1", 0);
    // Cancelled before Start.
    cancelled.Cancel();
    run(cancelled);
    // Nothing listens on this port, so connections are refused.
    auto refused = std::make_shared<testing::LoopbackClients>(net::testing::closedPort());
    ItemInfoJob unreachable({refused, "user", nullptr}, site, "b1", 0);
    run(unreachable);

    // The title and server 5 are set up front so the final checks can show they were not
    // overwritten.
    core::AucItem item(core::AucItemCreation("b1", 5, "title"), &sellers, nullptr);
    item.AucItemValue = core::JobStatus::Running;
    applyItemInfo(item, missing);
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Failed);
    EXPECT_EQ(item.AucItemMsg, sj(core::text(core::TextId::CannotConnect)));

    item.AucItemValue = core::JobStatus::Running;
    // A cancelled job is no failure: the status becomes Done and the message is cleared, with no
    // other field touched.
    applyItemInfo(item, cancelled);
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Done);
    EXPECT_EQ(item.AucItemMsg, "");

    // The status is still Done from the step before and becomes Failed anyway, so applyItemInfo
    // sets it whatever it was.
    applyItemInfo(item, unreachable);
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Failed);
    EXPECT_EQ(item.AucItemMsg, sj(core::text(core::TextId::CannotConnect)))
        << "the transport's text for a refused connection";

    EXPECT_EQ(item.Title, "title");
    EXPECT_EQ(item.ServerNumber, 5);
    EXPECT_EQ(item.PageHtml, "");
}

// The site's sign-in page where the item page should be means the session has gone: the job
// says so and reads nothing into the auction. An auction's own page that asks its readers to
// sign in somewhere in its text is still an auction page.
TEST_F(SiteJobs, ASignInPageInPlaceOfTheItemPageIsASignedOutSession) {
    // A login form with the hidden fields of the site's sign-in page.
    const std::string form =
        "<form method=\"post\" action=\"http://login.sorvikan.test/config/login?\" "
        "name=\"login_form\">\n<input type=\"hidden\" name=\".u\" value=\"u1\">\n"
        "<input type=\"hidden\" name=\".challenge\" value=\"c1\">\n";
    struct Case {
        const char* what;
        std::string page;
        bool signedOut;
    } cases[] = {
        {"the login form", "<html>" + form + "</html>", true},
        {"the site's request to sign in",
         "<html><p>" + testing::eucJp("ログインしてください。") + "</p></html>", true},
        {"an auction page that mentions signing in",
         rawPage("item_running.html") + testing::eucJp("<p>ログインしてください。</p>"), false},
        {"a busy page", "<html>busy</html>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the s1 page before its job runs.
        pages[kPage3 + "/jp/auction/s1"] = {200, c.page};
        ItemInfoJob job(connection(), site, "s1", 0);
        run(job);
        EXPECT_EQ(job.signedOut(), c.signedOut);

        core::AucItem item(core::AucItemCreation("s1", 3, "title"), &sellers, nullptr);
        item.AucItemValue = core::JobStatus::Running;
        applyItemInfo(item, job);
        // For a signed-out page, only the status and message change; the title and page stay as
        // they were.
        if (c.signedOut) {
            EXPECT_TRUE(job.failed());
            EXPECT_EQ(item.AucItemValue, core::JobStatus::Failed);
            EXPECT_EQ(item.AucItemMsg, sj(core::text(core::TextId::SessionExpiredOnRefresh)));
            EXPECT_EQ(item.Title, "title");
            EXPECT_EQ(item.PageHtml, "");
        }
    }
}

TEST_F(SiteJobs, Thumbnails) {
    auto codec = std::make_shared<FakeCodec>();
    // The built-in card given when the picture is on another host and outside pictures are not
    // fetched.
    const std::string outsideCard(builtinPicture(kOutsidePictureCard));
    const std::string cannot = sj(core::text(core::TextId::NoPicture));
    struct Case {
        const char* auction;
        bool outside;
        bool failed;
        std::string result;  // the picture, or the error
    } cases[] = {
        {"thumb", false, false, "thumb:JPEGDATA"},
        {"outside", false, false, outsideCard},
        {"outside", true, false, "thumb:OUTSIDE"},
        {"nomarker", true, true, cannot},
        {"brokenpic", true, true, cannot},
        {"lostpic", true, true, cannot},
        {"gone", true, true, sj(core::text(core::TextId::CannotConnect))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.auction);
        ThumbnailJob job(connection(), site, c.auction, 0, c.outside, codec);
        run(job);
        EXPECT_EQ(job.failed(), c.failed);
        // A failed job is checked by its message and a finished one by its picture; '(none)' makes
        // a missing picture fail the comparison.
        EXPECT_EQ(c.failed ? job.errorMessage() : job.picture().value_or("(none)"), c.result);

        core::AucItem item(core::AucItemCreation(c.auction), &sellers, nullptr);
        item.ThumbnailValue = core::JobStatus::Running;
        applyThumbnail(item, job);
        EXPECT_EQ(item.ThumbnailValue, c.failed ? core::JobStatus::Failed : core::JobStatus::Done);
        EXPECT_EQ(item.hasThumbnail(), !c.failed);
        // A successful thumbnail also records the server that served the page, 3; a failed one
        // leaves 0.
        EXPECT_EQ(item.ServerNumber, c.failed ? 0 : 3);
    }
}

TEST_F(SiteJobs, SellerInformation) {
    struct Case {
        const char* seller;
        bool failed;
        std::int16_t store;
        std::int32_t good, bad, total;
    } cases[] = {
        // The profile names the rating page relative to itself.
        {"pc_shop", false, 1, core::Person::kNewSeller, core::Person::kNewSeller,
         core::Person::kNewSeller},
        {"kimono_ya", false, 0, 1200, 20, 1220},
        {"nolink", true, 0, core::Person::kUnknownRatings, core::Person::kUnknownRatings,
         core::Person::kUnknownRatings},
        {"oddpage", true, 0, core::Person::kUnknownRatings, core::Person::kUnknownRatings,
         core::Person::kUnknownRatings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seller);
        // The job fetches the profile, follows its rating link and reads that page. nolink fails
        // at the first step and oddpage at the second, both with BadResponse and with the counts
        // left unknown.
        PersonInfoJob job(connection(), site, c.seller);
        run(job);
        core::Person person(c.seller);
        person.PersonInfoValue = core::JobStatus::Running;
        applyPersonInfo(person, job);
        EXPECT_EQ(person.PersonInfoValue,
                  c.failed ? core::JobStatus::Failed : core::JobStatus::Done);
        EXPECT_EQ(person.PersonInfoMsg, c.failed ? sj(core::text(core::TextId::BadResponse)) : "");
        EXPECT_EQ(person.IsStore, c.store);
        EXPECT_EQ(person.GoodRatings, c.good);
        EXPECT_EQ(person.BadRatings, c.bad);
        EXPECT_EQ(person.TotalRatings, c.total);
    }

    PersonInfoJob cancelled(connection(), site, "kimono_ya");
    cancelled.Cancel();
    // Cancelled before it starts.
    run(cancelled);
    core::Person person("kimono_ya");
    person.PersonInfoValue = core::JobStatus::Running;
    applyPersonInfo(person, cancelled);
    EXPECT_EQ(person.PersonInfoValue, core::JobStatus::Done)
        << "no Person is left showing a job that has ended";
    // A cancelled job reads nothing, so the counts stay unknown even though the status says Done.
    EXPECT_EQ(person.GoodRatings, core::Person::kUnknownRatings);
}

}  // namespace
}  // namespace sorvikan::site
