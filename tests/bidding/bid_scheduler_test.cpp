/*
 * Tests BidScheduler against a fixture with a settable clock and a recording job queue: when bids
 * fire, how far ahead they start from measured chain times, win limits within a tick, how the
 * login is started, retried and renewed around due bids, and how ended bid and login jobs are
 * written back into the document. No job reaches a network; a test that needs an end runs the job
 * to completion, where it fails for want of a connection, and hands it to onBidEnded or
 * onLoginEnded together with an idle scheduler.
 */
#include "bidding/bid_scheduler.h"

#include <gtest/gtest.h>

#include "bidding_test_support.h"
#include "core/text_table.h"
#include "site/bid_job.h"
#include "site/chain_estimate.h"
#include "site/login_job.h"

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
using net::JobKind;
using testing::localTime;
using testing::SchedulerFixture;

class BidTickTest : public SchedulerFixture {
protected:
    // Finds the latest bid job; with none it records a failure and returns a static placeholder,
    // so the caller's checks can still run.
    const site::BidJob& lastBid() const {
        for (auto it = jobs.submitted.rbegin(); it != jobs.submitted.rend(); ++it)
            if ((*it)->kind() == JobKind::BidForItem) return static_cast<const site::BidJob&>(**it);
        ADD_FAILURE() << "no bid job";
        static const site::BidJob none({}, {}, "", "", 0, true);
        return none;
    }
    static std::string loginFailureText(const std::string& reason) {
        // The message a due bid gets while the login cannot carry it, with the login's reason
        // filled in.
        return core::textf(core::TextId::BidLoginFailed, reason.c_str());
    }
};

// Nothing measured yet, a chain is taken as a slow one: the bid starts two seconds ahead and is
// held for its moment.
TEST_F(BidTickTest, FiresFromItsEarlyStartToTheEndAndAlwaysForItsMoment) {
    // With the end at 12:00:00 and BidTime 30 the moment is 11:59:30; starting two seconds early
    // makes 11:59:28 the first second that fires, and the job still carries 11:59:30 as its due
    // time and the end as its limit.
    struct Case {
        int h, m, s;
        bool fires;
    } cases[] = {{11, 59, 27, false},
                 {11, 59, 28, true},
                 {11, 59, 30, true},
                 {12, 0, 0, true},
                 {12, 0, 1, false}};
    for (const Case& c : cases) {
        signIn();
        core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
        at(c.h, c.m, c.s);
        // The login is stamped with the current time in every case, so it is fresh whatever moment
        // is tested.
        doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
        scheduler.BidTick();
        ASSERT_EQ(jobs.count(JobKind::BidForItem), c.fires ? 1u : 0u)
            << c.h << ":" << c.m << ":" << c.s;
        if (c.fires) {
            EXPECT_EQ(item.BidValue, core::BidStatus::Running);
            EXPECT_EQ(lastBid().auctionId(), "a1");
            EXPECT_EQ(lastBid().amount(), 5000);
            EXPECT_FALSE(lastBid().isTest());
            EXPECT_EQ(item.BidStatusText(), core::text(core::TextId::BidRunning));
            EXPECT_EQ(lastBid().moment().clock, &clock);
            EXPECT_EQ(lastBid().moment().due, localTime(2024, 5, 1, 11, 59, 30));
            EXPECT_EQ(lastBid().moment().end, localTime(2024, 5, 1, 12, 0, 0));
        } else {
            EXPECT_EQ(item.BidValue, core::BidStatus::None);
        }
        doc.DeleteAuctions({&item});
        jobs.clear();
    }
}

TEST_F(BidTickTest, ChainsThatTurnSlowerOrFasterMoveTheStart) {
    const std::string host = scheduler.jobSetup().site.itemPageHost();
    // Twenty samples of the same chain time for the item page host, enough here to move the
    // estimate each time.
    auto feed = [&](std::chrono::milliseconds chain) {
        for (int i = 0; i < 20; ++i) scheduler.chainEstimate().noteChain(host, chain);
    };
    struct Case {
        std::chrono::milliseconds chain;
        std::size_t together;
        int early;
    } cases[] = {
        {200ms, 1, 1},
        {1500ms, 1, 2},  // slower: a second earlier
        {200ms, 1, 1},   // faster again
        // Due together, they queue behind the limit of ten at once: rounds of chains.
        {200ms, 30, 1},
        {200ms, 50, 2},
        {200ms, 100, 2},  // never more than two seconds ahead
        {5000ms, 1, 2},
    };
    for (const Case& c : cases) {
        feed(c.chain);
        EXPECT_EQ(scheduler.earlySeconds(c.together), c.early)
            << c.chain.count() << " ms, " << c.together << " together";
    }

    // In the tick: the bid of a slow host starts two seconds ahead, that of a fast one one.
    signIn();
    feed(200ms);
    addItem("a1", today(12, 0, 0), 0, 5000);
    // BidTime 0 and a fast host: one second ahead, so 11:59:58 is too soon and 11:59:59 fires with
    // 12:00:00 as the due time.
    at(11, 59, 58);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 0u);
    at(11, 59, 59);
    scheduler.BidTick();
    ASSERT_EQ(jobs.count(JobKind::BidForItem), 1u);
    EXPECT_EQ(lastBid().moment().due, localTime(2024, 5, 1, 12, 0, 0));
}

TEST_F(BidTickTest, HundredDueTogetherAllStartAtOnceTwoSecondsAhead) {
    signIn();
    // With nothing measured, the hundred still start together at the slow two-second lead,
    // 11:59:28, all due at 11:59:30, and each gets its own BidChange.
    for (int i = 0; i < 100; ++i) addItem("a" + std::to_string(100 + i), today(12, 0, 0), 30, 5000);
    at(11, 59, 27);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 0u);
    at(11, 59, 28);
    std::vector<BidScheduler::BidChange> changes;
    scheduler.BidTick(&changes);
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 100u);
    EXPECT_EQ(changes.size(), 100u);
    for (const auto& job : jobs.submitted)
        EXPECT_EQ(static_cast<const site::BidJob&>(*job).moment().due,
                  localTime(2024, 5, 1, 11, 59, 30));
}

TEST_F(BidTickTest, ARunningBidIsNotStartedAgain) {
    signIn();
    addItem("a1", today(12, 0, 0), 30, 5000);
    at(11, 59, 40);
    scheduler.BidTick();
    // The item is Running after the first tick, so the second, a second later, has nothing to
    // fire.
    clock.advance(1s);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 1u);
}

TEST_F(BidTickTest, WinLimitIsJudgedPerItemWithinOneTick) {
    signIn();
    core::AucItem& first = addItem("a1", today(12, 0, 0), 30, 5000, 1000, "g");
    core::AucItem& second = addItem("a2", today(12, 0, 0), 30, 5000, 1000, "g");
    // Limit 1 with leading not counted, and both auctions due in the same tick.
    doc.setGroupLimits("g", 1, false);
    at(11, 59, 45);
    doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
    scheduler.BidTick();
    // A bid started in this tick does not count: both go.
    EXPECT_EQ(jobs.keys(JobKind::BidForItem), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(first.BidValue, core::BidStatus::Running);
    EXPECT_EQ(second.BidValue, core::BidStatus::Running);
}

TEST_F(BidTickTest, AWonAuctionStopsLaterReservationsOfTheGroup) {
    signIn();
    core::AucItem& won = addItem("a0", today(10, 0, 0), 0, 0, 3000, "g");
    // An ended auction of group g with the user as highest bidder is a win, so the limit of 1 is
    // already reached.
    won.HighestBidder = "taro";
    won.Ended = 1;
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000, 1000, "g");
    doc.setGroupLimits("g", 1, false);
    at(11, 59, 45);
    doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
    // Instead of firing, the due reservation is marked WinLimitReached with its own status text.
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 0u);
    EXPECT_EQ(item.BidValue, core::BidStatus::WinLimitReached);
    EXPECT_EQ(item.BidStatusText(), core::text(core::TextId::BidWinLimitReached));
}

// Whatever status the tick gives a due reservation is noted for the front ends and marks the
// list modified, so that the next save keeps it (a restart shows why a bid did not go out,
// and a bid cut off while running is not sent again before a refresh).
TEST_F(BidTickTest, EveryStatusTheTickSetsIsNotedAndMarksTheListModified) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool limitReached;
        core::BidStatus status;
    } cases[] = {
        {"started", true, false, core::BidStatus::Running},
        {"login failed", false, false, core::BidStatus::Failed},
        {"win limit", true, true, core::BidStatus::WinLimitReached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case decides the outcome through the login state and the group limit: logged in
        // with no limit fires, a failed login marks Failed, and a limit of 1 with the earlier win
        // marks WinLimitReached.
        doc.restoreAccount("taro", "pass");
        at(11, 59, 45);
        doc.setLoginState(c.loggedIn ? core::LoginPhase::LoggedIn : core::LoginPhase::Failed, "bad",
                          clock.nowLocal());
        core::AucItem& won = addItem("a0", today(10, 0, 0), 0, 0, 3000, "g");
        won.HighestBidder = "taro";
        won.Ended = 1;
        core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000, 1000, "g");
        addItem("a2", today(13, 0, 0), 30, 5000, 1000, "g");  // not due: not noted
        doc.setGroupLimits("g", c.limitReached ? 1 : 0, false);
        // Cleared so that the check below sees only what the tick itself marks.
        doc.setModified(false);

        std::vector<BidScheduler::BidChange> changes;
        scheduler.BidTick(&changes);
        EXPECT_EQ(item.BidValue, c.status);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].item, &item);
        // Exactly one change, for the due item, carrying the status it had before the tick; the
        // later auction a2 is left out.
        EXPECT_EQ(changes[0].before, core::BidStatus::None);
        EXPECT_TRUE(doc.isModified());

        // Removes every auction, a0 and a2 included, before the next case adds them again.
        doc.DeleteAuctions(
            std::vector<core::AucItem*>(doc.auctions().begin(), doc.auctions().end()));
        jobs.clear();
    }
}

TEST_F(BidTickTest, FailedLoginIsRetriedAfterAMinuteUnlessABidIsNear) {
    doc.restoreAccount("taro", "pass");
    at(11, 0, 0);
    doc.setLoginState(core::LoginPhase::Failed, "bad", clock.nowLocal());
    // A window an hour away: the ordinary pause.
    addItem("far", today(12, 0, 30), 90, 5000);
    // The failure was at 11:00:00: no retry at 11:00:59, and one at 11:01:00, a full minute on.
    at(11, 0, 59);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 0u);
    at(11, 1, 0);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
}

TEST_F(BidTickTest, FailedLoginWithABidDueMarksItAndIsRetriedOnTheNextTick) {
    doc.restoreAccount("taro", "pass");
    at(11, 59, 29);
    doc.setLoginState(core::LoginPhase::Failed, "bad", clock.nowLocal());
    // BidTime 90 before 12:00:00 opens the window at 11:58:30, so the bid is already due when the
    // login has failed.
    core::AucItem& item = addItem("a1", today(12, 0, 0), 90, 5000);

    // Same second as the failure: the due bid is marked with the login's reason.
    scheduler.BidTick();
    EXPECT_EQ(item.BidValue, core::BidStatus::Failed);
    EXPECT_EQ(item.BidMsg, loginFailureText("bad"));
    EXPECT_EQ(jobs.count(JobKind::Login), 0u);

    at(11, 59, 30);
    // A second later the login is retried without the minute's pause, because a bid is due.
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggingIn);
    // While the login runs, due bids wait with an empty reason.
    EXPECT_EQ(item.BidMsg, loginFailureText(""));
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 0u);
}

TEST_F(BidTickTest, WithoutPasswordNoLoginIsEverStarted) {
    // An empty password: there is no account to sign in with.
    doc.restoreAccount("taro", {});
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
    testing::HintCounter loginNotices(doc, core::UpdateHint::LoginStateChanged);
    // Thirty ticks across the bid window, each of which would otherwise try to sign in.
    for (int s = 30; s < 60; ++s) {
        at(11, 59, s);
        scheduler.BidTick();
    }
    EXPECT_TRUE(jobs.submitted.empty());
    // The views hear the reason once, not on every tick.
    EXPECT_EQ(loginNotices.count, 1);
    EXPECT_EQ(item.BidValue, core::BidStatus::Failed);
    EXPECT_EQ(item.BidMsg, loginFailureText(std::string(core::text(core::TextId::NoAccount))));
}

TEST_F(BidTickTest, LoginIsRenewedInTheBackgroundBeforeItsTwentyThreeHoursRunOut) {
    signIn();  // at 11:00:00
    // Its window opens at 09:50:00 the next day, ten minutes before the session runs out.
    core::AucItem& item =
        addItem("a1", today(11, 0, 0).addSeconds(22 * 3600 + 50 * 60 + 30), 30, 5000);
    // The renewal falls kRenewAheadSeconds before the session's validity runs out, counted from
    // the login at 11:00:00; one second before it nothing starts, and at that second a renewal
    // login starts.
    const std::int64_t renewAt = LoginPolicy::kValiditySeconds - LoginPolicy::kRenewAheadSeconds;
    clock.set(localTime(2024, 5, 1, 11, 0, 0));
    clock.advance(std::chrono::seconds(renewAt - 1));
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 0u);
    clock.advance(1s);
    scheduler.BidTick();
    ASSERT_EQ(jobs.count(JobKind::Login), 1u);
    EXPECT_TRUE(static_cast<const site::LoginJob&>(*jobs.submitted.back()).isRenewal());

    // The renewal fails; the old session still carries the bid when its window opens.
    testing::IdleScheduler idle;
    net::WorkerJob& renewal = *jobs.submitted.back();
    // Cancelled and run to its end, the renewal fails and the document shows Failed, yet the bid
    // at 09:50 still goes out on the old session.
    renewal.Cancel();
    testing::runToEnd(renewal);
    scheduler.onLoginEnded(renewal, idle.get());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::Failed);
    clock.set(localTime(2024, 5, 2, 9, 50, 0));
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 1u);
    EXPECT_EQ(item.BidValue, core::BidStatus::Running);
}

TEST_F(BidTickTest, AWindowThatWouldOutlastTheSessionRenewsItFirst) {
    signIn();  // at 11:00:00
    // Opens 20 minutes before the session's 23 hours run out and lasts past them.
    addItem("a1", today(11, 0, 0).addSeconds(23 * 3600 + 600), 30 * 60, 5000);
    clock.set(localTime(2024, 5, 2, 9, 20, 0));
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 0u) << "the window opens more than 15 minutes ahead";
    clock.set(localTime(2024, 5, 2, 9, 26, 0));
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
}

// The reach of the renewal to the second, with end times that are not whole seconds (a refresh
// writes them as days): a window 15 minutes ahead counts, one a second further does not.
TEST_F(BidTickTest, TheRenewalReachesWindowsFifteenMinutesAheadToTheSecond) {
    struct Case {
        int secondsAhead;
        double endFraction;  // of a second, added to the end time
        bool renews;
    } cases[] = {{900, 0.0, true},  {900, 0.4, true},   {900, -0.4, true}, {901, 0.0, false},
                 {901, 0.4, false}, {901, -0.4, false}, {1, 0.4, true},    {5000, 0.0, false}};
    for (const Case& c : cases) {
        signIn();  // at 11:00:00; the session runs out at 10:00:00 the next day
        // The window opens at 09:40:00 the next day and lasts past the session.
        const core::OleDate end = today(11, 0, 0).addSeconds(23 * 3600 + 600);
        core::AucItem& item =
            addItem("a1", core::OleDate(end.value() + c.endFraction / 86400.0), 30 * 60, 5000);
        clock.set(localTime(2024, 5, 2, 9, 40, 0) - std::chrono::seconds(c.secondsAhead));
        scheduler.BidTick();
        EXPECT_EQ(jobs.count(JobKind::Login), c.renews ? 1u : 0u)
            << c.secondsAhead << " s ahead, end " << c.endFraction;
        doc.DeleteAuctions({&item});
        jobs.clear();
        // Clock back to the sign-in time, so the next case's signIn starts the session there
        // again.
        clock.set(localTime(2024, 5, 1, 11, 0, 0));
    }
}

TEST_F(BidTickTest, BidFailingBeforeTheEndIsRetriedOnTheNextTick) {
    signIn();
    core::AucItem& item = addItem("a1", today(12, 0, 0), 60, 5000);
    at(11, 59, 40);
    scheduler.BidTick();
    ASSERT_EQ(jobs.count(JobKind::BidForItem), 1u);

    // The job has no connection, so it ends with an error.
    net::WorkerJob& job = *jobs.submitted.back();
    testing::runToEnd(job);
    testing::IdleScheduler idle;
    scheduler.onBidEnded(job, idle.get());
    EXPECT_EQ(item.BidValue, core::BidStatus::Failed);
    EXPECT_EQ(item.BidMsg, core::text(core::TextId::NoInternet));
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Running);
    EXPECT_EQ(jobs.refreshed, (std::vector<std::string>{"a1"}));
    EXPECT_TRUE(doc.isModified());

    at(11, 59, 41);
    // Failed is a status that fires and the end is still ahead, so the next tick starts a second
    // bid.
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 2u);
    EXPECT_EQ(item.BidValue, core::BidStatus::Running);
}

TEST_F(BidTickTest, UnknownEndTimeIsRefreshedInsteadOfBid) {
    signIn();
    core::AucItem& item = addItem("a1", core::OleDate::invalid(), 30, 5000);
    // With an unknown end time the tick starts a refresh instead of bidding, and the status stays
    // None.
    scheduler.BidTick();
    EXPECT_TRUE(jobs.submitted.empty());
    EXPECT_EQ(jobs.refreshed, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(item.AucItemValue, core::JobStatus::Running);
    EXPECT_EQ(item.BidValue, core::BidStatus::None);
    // No second refresh while the first runs.
    clock.advance(1s);
    scheduler.BidTick();
    EXPECT_EQ(jobs.refreshed.size(), 1u);
}

TEST_F(BidTickTest, NothingHappensWhileEveryJobIsBeingCancelled) {
    doc.restoreAccount("taro", "pass");
    addItem("a1", today(12, 0, 0), 30, 5000);
    at(11, 59, 45);
    // While every job is being cancelled the tick neither bids nor signs in; the login stays
    // LoggedOut until the flag is lifted.
    scheduler.setCancellingAll(true);
    scheduler.BidTick();
    EXPECT_TRUE(jobs.submitted.empty());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggedOut);
    scheduler.setCancellingAll(false);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
}

TEST_F(BidTickTest, ImmediateBidIgnoresMomentLimitAndPrice) {
    signIn();
    // a1 is overtaken (500 against the current price of 1000), a2 is past the group's limit
    // because of the win a3, and both end at 18:00, far from their windows; BidNow starts both
    // anyway.
    core::AucItem& overtaken = addItem("a1", today(18, 0, 0), 30, 500, 1000, "g");
    core::AucItem& limited = addItem("a2", today(18, 0, 0), 30, 5000, 1000, "g");
    core::AucItem& won = addItem("a3", today(10, 0, 0), 0, 0, 1000, "g");
    won.HighestBidder = "taro";
    won.Ended = 1;
    doc.setGroupLimits("g", 1, false);
    scheduler.BidNow({&overtaken, &limited});
    EXPECT_EQ(jobs.keys(JobKind::BidForItem), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(overtaken.BidValue, core::BidStatus::Running);
    EXPECT_EQ(limited.BidValue, core::BidStatus::Running);
}

TEST_F(BidTickTest, TestBidsLeaveTheItemAlone) {
    signIn();
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
    item.BidValue = core::BidStatus::Placed;
    // The second argument asks for a test bid: the job is marked as a test, the item keeps Placed
    // before and after the job ends, and no refresh follows.
    scheduler.StartBid(item, true);
    ASSERT_EQ(jobs.count(JobKind::BidForItem), 1u);
    EXPECT_TRUE(lastBid().isTest());
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed);

    net::WorkerJob& job = *jobs.submitted.back();
    testing::runToEnd(job);
    testing::IdleScheduler idle;
    scheduler.onBidEnded(job, idle.get());
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed);
    EXPECT_TRUE(jobs.refreshed.empty());
}

TEST_F(BidTickTest, BidEndsForRemovedOrCancelledItems) {
    signIn();
    testing::IdleScheduler idle;
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
    at(11, 59, 45);
    scheduler.BidTick();
    ASSERT_EQ(jobs.count(JobKind::BidForItem), 1u);

    // Cancelled: no longer running, not placed either, and not fired again on its own.
    net::WorkerJob& cancelled = *jobs.submitted.back();
    cancelled.Cancel();
    testing::runToEnd(cancelled);
    scheduler.onBidEnded(cancelled, idle.get());
    // A cancelled bid becomes Stopped, a status the tick never fires, so the next tick starts
    // nothing.
    EXPECT_EQ(item.BidValue, core::BidStatus::Stopped);
    EXPECT_EQ(item.BidMsg, core::text(core::TextId::BidStopped));
    EXPECT_EQ(item.BidStatusText(), core::text(core::TextId::BidStoppedWord));
    EXPECT_TRUE(jobs.refreshed.empty());
    clock.advance(1s);
    scheduler.BidTick();
    EXPECT_EQ(jobs.count(JobKind::BidForItem), 1u);

    // Armed again by the user; removed while its bid runs: the result is dropped.
    item.setReservation(30, 5000);
    scheduler.BidTick();
    ASSERT_EQ(jobs.count(JobKind::BidForItem), 2u);
    net::WorkerJob& orphan = *jobs.submitted.back();
    doc.DeleteAuctions({&item});
    testing::runToEnd(orphan);
    scheduler.onBidEnded(orphan, idle.get());
    EXPECT_TRUE(jobs.refreshed.empty());
}

class LoginPolicyTest : public SchedulerFixture {
protected:
    void SetUp() override { doc.restoreAccount("taro", "pass"); }
    // A login job of the account, run to its (failed: no connection) end.
    std::unique_ptr<site::LoginJob> endedLogin(const std::string& user, bool cancel) {
        // A login job built outside the scheduler, so that its end can be handed to onLoginEnded
        // directly.
        auto job = std::make_unique<site::LoginJob>(JobSetup{}.connection(user), core::SiteConfig{},
                                                    "pass", site::PreviousSignIn{});
        if (cancel) job->Cancel();
        testing::runToEnd(*job);
        return job;
    }
};

TEST_F(LoginPolicyTest, RetryPauseAndForcedLogin) {
    // The failure is stamped now; thirty seconds on the pause has not run out, so unforced calls
    // start nothing, while a forced one starts a login at once and the views are told once.
    doc.setLoginState(core::LoginPhase::Failed, std::nullopt, clock.nowLocal());
    testing::HintCounter loginNotices(doc, core::UpdateHint::LoginStateChanged);
    clock.advance(30s);
    EXPECT_FALSE(scheduler.EnsureLogin(false));
    EXPECT_FALSE(scheduler.EnsureLogin(false));
    EXPECT_EQ(jobs.count(JobKind::Login), 0u);
    EXPECT_FALSE(scheduler.EnsureLogin(true));
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggingIn);
    EXPECT_EQ(loginNotices.count, 1);
    // Running: neither an unforced call nor the next tick starts another.
    EXPECT_FALSE(scheduler.EnsureLogin(false));
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
}

TEST_F(LoginPolicyTest, WhenALoginIsStillTrusted) {
    struct Case {
        const char* name;
        core::LoginPhase state;
        core::Clock::TimePoint loginTime;
        bool usable;
    } cases[] = {
        {"22 hours ago", core::LoginPhase::LoggedIn, localTime(2024, 4, 30, 13, 0, 0), true},
        {"23 hours ago", core::LoginPhase::LoggedIn, localTime(2024, 4, 30, 12, 0, 0), false},
        {"before 2000", core::LoginPhase::LoggedIn, localTime(1999, 12, 31, 23, 59, 59), false},
        // The clock was set back since: waiting for it to catch up would block every bid.
        {"in the future", core::LoginPhase::LoggedIn, localTime(2024, 5, 1, 12, 0, 0), false},
        {"failed in the future", core::LoginPhase::Failed, localTime(2024, 5, 1, 12, 0, 0), false},
        {"never", core::LoginPhase::LoggedOut, localTime(2024, 5, 1, 10, 59, 59), false},
    };
    for (const Case& c : cases) {
        jobs.clear();
        doc.setLoginState(
            c.state, std::nullopt,
            core::OleDate::fromTimeT(std::chrono::system_clock::to_time_t(c.loginTime)));
        EXPECT_EQ(scheduler.EnsureLogin(false), c.usable) << c.name;
        EXPECT_EQ(jobs.count(JobKind::Login), c.usable ? 0u : 1u) << c.name;
    }
}

TEST_F(LoginPolicyTest, NoAccountNoJob) {
    doc.restoreAccount("taro", {});
    EXPECT_FALSE(scheduler.EnsureLogin(true));
    EXPECT_TRUE(jobs.submitted.empty());
    EXPECT_EQ(doc.loginMessage(), core::text(core::TextId::NoAccount));
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggedOut);
}

TEST_F(LoginPolicyTest, LoginEndsInTheDocument) {
    testing::IdleScheduler idle;
    scheduler.EnsureLogin(true);
    // Five seconds on, so the login time written at the end is the end's time, not the start's.
    clock.advance(5s);

    auto failed = endedLogin("taro", false);
    scheduler.onLoginEnded(*failed, idle.get());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::Failed);
    EXPECT_EQ(doc.loginMessage(), core::text(core::TextId::NoInternet));
    EXPECT_EQ(doc.loginTime(), clock.nowLocal());
    EXPECT_EQ(loginStatus(doc.loginState()).text, core::text(core::TextId::LoginFailed));
    EXPECT_TRUE(loginStatus(doc.loginState()).alert);

    scheduler.EnsureLogin(true);
    auto cancelled = endedLogin("taro", true);
    scheduler.onLoginEnded(*cancelled, idle.get());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::Failed);
    EXPECT_EQ(doc.loginMessage(), "");
}

TEST_F(LoginPolicyTest, EndsThatNoLongerSpeakForTheDocumentAreDropped) {
    // Limit 1, taken by another job: the newer login of the account waits behind it.
    testing::IdleScheduler busy(1);
    busy.get().Submit(std::make_unique<site::LoginJob>(
        JobSetup{}.connection("other"), core::SiteConfig{}, "x", site::PreviousSignIn{}));
    busy.get().Submit(std::make_unique<site::LoginJob>(
        JobSetup{}.connection("taro"), core::SiteConfig{}, "pass", site::PreviousSignIn{}));
    ASSERT_TRUE(busy.get().isWaiting(JobKind::Login, "taro"));
    doc.setLoginState(core::LoginPhase::LoggingIn);

    auto superseded = endedLogin("taro", true);
    // The end of a login that a waiting one supersedes, and that of another account, both leave
    // LoggingIn as it is.
    scheduler.onLoginEnded(*superseded, busy.get());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggingIn);

    auto otherAccount = endedLogin("jiro", false);
    scheduler.onLoginEnded(*otherAccount, busy.get());
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggingIn);
}

}  // namespace
}  // namespace sorvikan::bidding

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
using net::JobKind;

class LoginRecoveryTest : public testing::SchedulerFixture {};

TEST_F(LoginRecoveryTest, RetryPauseWithABidNearDoublesFromTheNextTick) {
    // With a bid near, the pause is 1 second for the first two failures, then doubles with each
    // failure up to 16; without one it is the ordinary kRetryPauseSeconds.
    const std::int64_t expected[] = {1, 1, 2, 4, 8, 16, 16};
    for (int failures = 0; failures < 7; ++failures)
        EXPECT_EQ(LoginPolicy::retryPause(failures, true), expected[failures]) << failures;
    EXPECT_EQ(LoginPolicy::retryPause(3, false), LoginPolicy::kRetryPauseSeconds);
}

TEST_F(LoginRecoveryTest, APasswordThisMachineCannotOpenIsNeverSent) {
    signIn();
    doc.markPasswordUnreadable();
    // The end 20 seconds after the sign-in with BidTime 30 makes the bid due at once; the ticks
    // and the forced login still send nothing.
    core::AucItem& item = addItem("a1", today(11, 0, 20), 30, 5000);
    for (int i = 0; i < 3; ++i) {
        scheduler.BidTick();
        clock.advance(1s);
    }
    EXPECT_FALSE(scheduler.EnsureLogin(true));
    EXPECT_TRUE(jobs.submitted.empty()) << "neither a login nor a bid carries the stored text";
    EXPECT_EQ(doc.loginState(), core::LoginPhase::Failed);
    EXPECT_EQ(doc.loginMessage(), core::text(core::TextId::PasswordUnreadable));
    EXPECT_EQ(item.BidValue, core::BidStatus::Failed);
    EXPECT_NE(item.BidMsg.find(core::text(core::TextId::PasswordUnreadable)), std::string::npos);
    // Setting the account again lifts it.
    doc.SetAccount("taro", "pass");
    EXPECT_FALSE(doc.passwordUnreadable());
    scheduler.EnsureLogin(true);
    EXPECT_EQ(jobs.count(JobKind::Login), 1u);
}

TEST_F(LoginRecoveryTest, ALostSessionSignsInAgainAtOnce) {
    signIn();
    EXPECT_TRUE(scheduler.EnsureLogin(false));
    // A lost session logs the document out, so the next unforced check starts a full login, not a
    // renewal.
    scheduler.login().markSessionLost();
    EXPECT_EQ(doc.loginState(), core::LoginPhase::LoggedOut);
    EXPECT_FALSE(scheduler.EnsureLogin(false));
    ASSERT_EQ(jobs.count(JobKind::Login), 1u);
    EXPECT_FALSE(static_cast<const site::LoginJob&>(*jobs.submitted.back()).isRenewal())
        << "a lost session is replaced from scratch";
}

TEST_F(LoginRecoveryTest, OnlyUntriedOrRetryableReservationsFire) {
    signIn();
    struct Case {
        core::BidStatus status;
        bool fires;
    } cases[] = {
        {core::BidStatus::None, true},
        {core::BidStatus::Failed, true},
        {core::BidStatus::Running, false},
        {core::BidStatus::Placed, false},
        {core::BidStatus::WinLimitReached, false},
        {core::BidStatus::OutcomeUnknown, false},
        {core::BidStatus::Stopped, false},
        {core::BidStatus::Refused, false},
        {core::BidStatus::Outbid, false},
        {core::BidStatus::Won, false},
        {static_cast<core::BidStatus>(42), false},
    };
    for (const Case& c : cases) {
        jobs.clear();
        core::AucItem& item = addItem("a1", today(11, 0, 20), 30, 5000);
        item.BidValue = c.status;
        scheduler.BidTick();
        EXPECT_EQ(jobs.count(JobKind::BidForItem), c.fires ? 1u : 0u) << static_cast<int>(c.status);
        doc.DeleteAuctions({&item});
    }
}

}  // namespace
}  // namespace sorvikan::bidding
