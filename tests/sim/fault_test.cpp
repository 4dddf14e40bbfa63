/*
 * Checks how fault rules posted to /_control/fault change what a client sees when it fetches the
 * item page of one running auction. control posts a rule and returns the status and body as one
 * string, so callers compare its first three characters with a status code. fetch reads the page
 * through EngineClient with a chosen wait and host and collects the result, status, transport
 * error kind and page length into an Outcome. Each test starts its own site, and rules persist
 * until used up, cleared or the server stops.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/text_table.h"
#include "sim/site_paths.h"
#include "sim_test_support.h"

namespace sorvikan::sim {
namespace {

using namespace std::chrono_literals;
using testing::EngineClient;
using testing::RunningSite;

const std::string kItemHost = "page.auctions.sorvikan.test";
const std::string kItemPath = "/jp/auction/f1";

// One auction ending an hour from now with a known seller, so a fetch without faults always gets a
// full running item page.
SiteData oneAuction() {
    SiteData data;
    Auction a;
    a.id = "f1";
    a.title = "故障試験";
    a.sellerId = "seller_f";
    a.endTime = SiteClock().now() + 3600 * kMicrosPerSecond;
    a.description = {"説明"};
    data.auctions["f1"] = a;
    data.sellers["seller_f"] = Seller{"seller_f", 10};
    return data;
}

std::string control(RunningSite& site, const std::string& command, const std::string& body) {
    auto result = site.post("any.host", "/_control/" + command, body, "application/json");
    // "no answer" cannot begin with a status code, so a missing response fails the callers'
    // three-character comparison.
    return result ? std::to_string(result->status) + " " + result->body : "no answer";
}

struct Outcome {
    bool ok = false;
    int status = 0;
    net::HttpErrorKind kind = net::HttpErrorKind::None;
    std::string error;
    std::size_t length = 0;
};

// wait is the client's time limit; the delay and hang tests shorten it so a held request turns
// into a Timeout quickly.
Outcome fetch(RunningSite& site, std::chrono::milliseconds wait = 5s,
              const std::string& host = kItemHost) {
    EngineClient client(site, wait);
    Outcome o;
    std::string text;
    o.ok = client.getText(host, kItemPath, text, o.error);
    o.status = client.client().status();
    o.kind = client.client().lastError().kind;
    o.length = text.size();
    return o;
}

// A separate site per case stops one rule from affecting the next fetch. A status 503 is still
// read as a page, a 500 is refused with the CannotConnect text, and drop or truncate fail in
// transport with status 0.
TEST(FaultTest, EveryKindReachesTheProgramAsItWould) {
    struct Case {
        const char* fault;
        bool ok;
        int status;
        bool transportFailure;
    };
    const Case cases[] = {
        // A failing status is a complete answer the fetch refuses.
        {R"({"path":"/jp/auction/*","kind":"status500"})", false, 500, false},
        // A busy page still carries the page and is read like any other.
        {R"({"path":"/jp/auction/f1","kind":"status503"})", true, 503, false},
        {R"({"path":"/jp/auction/f1","kind":"drop"})", false, 0, true},
        {R"({"path":"/jp/auction/f1","kind":"truncate"})", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        RunningSite site(oneAuction());
        ASSERT_EQ(control(site, "fault", c.fault).substr(0, 3), "200");
        Outcome o = fetch(site);
        EXPECT_EQ(o.ok, c.ok) << o.error;
        if (c.status) {
            EXPECT_EQ(o.status, c.status);
        }
        if (c.transportFailure) {
            EXPECT_NE(o.kind, net::HttpErrorKind::None);
        }
        if (c.ok) {
            // 1000 bytes is the floor for a whole item page, so a page that comes back cut short
            // would fail here.
            EXPECT_GT(o.length, 1000u);
        }
        if (!c.ok && !c.transportFailure) {
            EXPECT_EQ(o.error, std::string(core::text(core::TextId::CannotConnect)));
        }
    }
}

// A 5000 ms delay and a hang both outlast a 300 ms wait and end as Timeout. count 1 lets each rule
// apply to exactly one request, so the next fetch gets the page.
TEST(FaultTest, DelayAndHangOutlastAShortWait) {
    for (const char* fault :
         {R"({"path":"/jp/auction/f1","kind":"delay","delayMs":5000,"count":1})",
          R"({"path":"/jp/auction/f1","kind":"hang","count":1})"}) {
        SCOPED_TRACE(fault);
        RunningSite site(oneAuction());
        ASSERT_EQ(control(site, "fault", fault).substr(0, 3), "200");
        Outcome held = fetch(site, 300ms);
        EXPECT_FALSE(held.ok);
        EXPECT_EQ(held.kind, net::HttpErrorKind::Timeout);
        // The rule was used up: the next request is answered.
        Outcome next = fetch(site);
        EXPECT_TRUE(next.ok) << next.error;
    }
}

TEST(FaultTest, HeldRequestsLetGoWhenClearedOrStopped) {
    RunningSite site(oneAuction());
    ASSERT_EQ(control(site, "fault", R"({"path":"/jp/auction/f1","kind":"hang"})").substr(0, 3),
              "200");
    // The fetch runs on its own thread with a 20 s wait, so the test can act on the server while
    // the request is held.
    auto held = std::async(std::launch::async, [&] { return fetch(site, 20s); });
    // Until the hang is cleared the request gets nothing.
    EXPECT_EQ(held.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(control(site, "faults/clear", "").substr(0, 3), "200");
    Outcome o = held.get();
    EXPECT_FALSE(o.ok);
    // Not Timeout: clearing the rules ends the held request long before its 20 s wait runs out.
    EXPECT_NE(o.kind, net::HttpErrorKind::Timeout);

    // A stop does not wait for a held request either.
    ASSERT_EQ(control(site, "fault", R"({"path":"/jp/auction/f1","kind":"hang"})").substr(0, 3),
              "200");
    auto again = std::async(std::launch::async, [&] { return fetch(site, 20s); });
    EXPECT_EQ(again.wait_for(300ms), std::future_status::timeout);
    site.server().stop();
    EXPECT_FALSE(again.get().ok);
}

// The first rule applies only to the page2 host, and the host match ignores case. The second, with
// count 2, answers the timer path 503 twice and then lets the third request through with 200.
TEST(FaultTest, RulesKeepToTheirHostPathAndCount) {
    RunningSite site(oneAuction());
    ASSERT_EQ(
        control(
            site, "fault",
            R"({"path":"/jp/auction/f1","host":"page2.auctions.sorvikan.test","kind":"status500"})")
            .substr(0, 3),
        "200");
    ASSERT_EQ(control(site, "fault", R"({"path":"/cgi-bin/*","kind":"status503","count":2})")
                  .substr(0, 3),
              "200");
    EXPECT_TRUE(fetch(site).ok);
    EXPECT_EQ(fetch(site, 5s, "page2.auctions.sorvikan.test").status, 500);
    EXPECT_EQ(fetch(site, 5s, "PAGE2.auctions.sorvikan.test").status, 500);
    for (int expected : {503, 503, 200}) {
        EXPECT_EQ(site.get("time.sorvikan.test", "/cgi-bin/timer.pl")->status, expected);
    }
    // The control interface itself never fails.
    ASSERT_EQ(control(site, "fault", R"({"path":"/*","kind":"drop"})").substr(0, 3), "200");
    // Even with a drop rule on every path, the control path itself is still answered.
    EXPECT_EQ(site.get("x", "/_control/faults")->status, 200);
}

// Refused rules include a path without a leading slash, an unknown kind, a delay with no delayMs
// or a negative one, a count of zero, a path that is not a string, a body that is not an object,
// and text that is not JSON. None may be added to the rule list.
TEST(FaultTest, BadRulesAreRefused) {
    RunningSite site;
    for (const char* body :
         {R"({"path":"x","kind":"drop"})", R"({"path":"/a","kind":"explode"})",
          R"({"path":"/a","kind":"delay"})", R"({"path":"/a","kind":"delay","delayMs":-5})",
          R"({"path":"/a","kind":"drop","count":0})", R"({"path":7,"kind":"drop"})", "[1,2]",
          "{not json"}) {
        EXPECT_EQ(control(site, "fault", body).substr(0, 3), "400") << body;
    }
    EXPECT_TRUE(site.server().faults().rules().empty());
}

}  // namespace
}  // namespace sorvikan::sim
