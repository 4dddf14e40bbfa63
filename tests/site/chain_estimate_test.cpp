#include "site/chain_estimate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvikan::site {
namespace {

using namespace std::chrono_literals;
using Duration = ChainEstimate::Duration;

TEST(ChainEstimate, LeadFollowsTheChainsOfItsHostOnly) {
    ChainEstimate estimate;
    // Nothing known: the slow seed; a refreshed page says more until a chain is measured.
    EXPECT_EQ(estimate.chainLead("a.test"), ChainEstimate::kSeedChain + ChainEstimate::kMinMargin);
    EXPECT_FALSE(estimate.sendLead("a.test"));
    for (int i = 0; i < 20; ++i) estimate.notePage("a.test", 100ms);
    EXPECT_GE(estimate.chainLead("a.test"), Duration(200ms));
    EXPECT_LT(estimate.chainLead("a.test"), Duration(300ms));

    for (int i = 0; i < 20; ++i) estimate.noteChain("a.test", 300ms);
    const Duration steady = estimate.chainLead("a.test");
    EXPECT_GE(steady, Duration(300ms));
    EXPECT_LT(steady, Duration(350ms));
    // A network turning slow moves the lead past the new chains within a few of them...
    for (int i = 0; i < 5; ++i) estimate.noteChain("a.test", 900ms);
    EXPECT_GT(estimate.chainLead("a.test"), Duration(900ms));
    // ...and a calm one brings it back.
    for (int i = 0; i < 30; ++i) estimate.noteChain("a.test", 300ms);
    EXPECT_LT(estimate.chainLead("a.test"), Duration(350ms));

    // One irregular chain widens the margin rather than only the mean.
    estimate.noteChain("a.test", 600ms);
    EXPECT_GT(estimate.chainLead("a.test") - estimate.figures("a.test").chain, Duration(200ms));

    estimate.noteSend("a.test", 20ms);
    EXPECT_EQ(estimate.sendLead("a.test"), Duration(20ms));
    EXPECT_EQ(estimate.chainLead("b.test"), ChainEstimate::kSeedChain + ChainEstimate::kMinMargin);
    EXPECT_FALSE(estimate.sendLead("b.test"));
}

TEST(ChainEstimate, OnlyNoticeableChangesAreReportedAndEachOnce) {
    ChainEstimate estimate;
    EXPECT_FALSE(estimate.takeNoticeableChange());  // nothing measured: nothing to show
    for (int i = 0; i < 20; ++i) estimate.noteChain("a.test", 300ms);
    auto first = estimate.takeNoticeableChange();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->host, "a.test");
    EXPECT_FALSE(estimate.takeNoticeableChange());
    estimate.noteChain("a.test", 305ms);
    EXPECT_FALSE(estimate.takeNoticeableChange());
    estimate.noteChain("a.test", 900ms);
    auto moved = estimate.takeNoticeableChange();
    ASSERT_TRUE(moved);
    EXPECT_GT(moved->lead, first->lead);
    EXPECT_FALSE(estimate.takeNoticeableChange());
    EXPECT_EQ(leadText(moved->lead), std::to_string((moved->lead.count() + 500) / 1000) + " ms");
}

double millis(std::optional<Duration> lead) {
    return lead ? std::chrono::duration<double, std::milli>(*lead).count() : -1;
}

TEST(ChainEstimate, ASendLeadCountsASetUpOnlyOnANewConnection) {
    // One network: 20 ms each way, a new https connection two round trips more. libcurl shows
    // the handshakes as set-up; a proxy, or a server that opens its own connection first, hides
    // them in the wait for the first answer instead. Either way the figures come out alike.
    struct Case {
        const char* what;
        Duration newReady;
    };
    const Case cases[] = {{"set-up shown", 80ms}, {"set-up hidden in the answer", 1ms}};
    using Connection = ChainEstimate::Connection;
    for (const Case& c : cases) {
        ChainEstimate estimate;
        const std::string form = originOf("https", "Page.Site.test", 443);
        EXPECT_EQ(form, "https://page.site.test:443");
        EXPECT_FALSE(estimate.sendLead(form)) << c.what;
        EXPECT_FALSE(estimate.sendLead(form, Connection::New)) << c.what;

        // A new connection alone tells nothing of a kept one.
        estimate.noteExchange(form, c.newReady, 120ms, true);
        EXPECT_FALSE(estimate.sendLead(form)) << c.what;
        EXPECT_FALSE(estimate.sendLead(form, Connection::New)) << c.what;

        // Kept connections to another host of the site stand in until this one's are timed.
        for (int i = 0; i < 10; ++i)
            estimate.noteExchange("http://page.site.test:80", 100us, 40ms, false);
        EXPECT_NEAR(millis(estimate.sendLead(form)), 20, 0.5) << c.what;
        EXPECT_NEAR(millis(estimate.sendLead(form, Connection::New)), 100, 0.5) << c.what;
        for (int i = 0; i < 10; ++i) estimate.noteExchange(form, 100us, 60ms, false);
        EXPECT_NEAR(millis(estimate.sendLead(form)), 30, 0.5) << c.what;
        EXPECT_NEAR(millis(estimate.sendLead(form, Connection::New)), 90, 0.5) << c.what;

        // Final requests timed on the host decide the kept lead.
        estimate.noteSend(form, 25ms);
        EXPECT_EQ(estimate.sendLead(form), Duration(25ms)) << c.what;
    }
}

TEST(ChainEstimate, FormOriginsArePerPageOriginEachOnceNeverThePageItself) {
    ChainEstimate estimate;
    const std::string page = originOf("http", "page3.site.test", 80);
    const std::string secure = originOf("https", "page3.site.test", 443);
    const std::string other = originOf("https", "bid.site.test", 443);
    estimate.noteFormOrigin(page, page);
    EXPECT_TRUE(estimate.formOrigins(page).empty());
    for (const std::string& origin : {secure, other, secure}) estimate.noteFormOrigin(page, origin);
    EXPECT_EQ(estimate.formOrigins(page), (std::vector<std::string>{secure, other}));
    EXPECT_TRUE(estimate.formOrigins(originOf("http", "page4.site.test", 80)).empty());
}

}  // namespace
}  // namespace sorvikan::site
