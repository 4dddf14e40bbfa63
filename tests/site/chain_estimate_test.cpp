#include "site/chain_estimate.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sorvikan::site
