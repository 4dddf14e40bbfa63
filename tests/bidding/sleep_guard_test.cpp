/*
 * Checks SleepGuard, which holds a sleep inhibitor while a waiting reservation's bid window opens
 * within half an hour, treats a jump in time between ticks as a resume, and after a resume names
 * the reservations missed, refreshes the near ones and forces a login check. FakeInhibitor stands
 * in for the login manager and can answer at once or hold the answer until give() is called.
 * LoginRecordingJobs counts the forced logins. Each case moves the fixture clock with at() or
 * advance(), calls tick(), then checks the inhibitor's held flag and the TickReport. The last
 * cases cover BidWatch's log and notices and nextDueReservation.
 */
#include "bidding/sleep_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bidding/bid_rules.h"
#include "bidding/bid_watch.h"
#include "bidding_test_support.h"
#include "core/memory_settings.h"
#include "core/text_table.h"

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
using testing::SchedulerFixture;

// acquire stores the answer callback and, unless deferred, answers at once, granting unless refuse
// is set. attempts counts the questions asked and reason keeps the last one's text.
class FakeInhibitor : public SleepInhibitor {
public:
    void acquire(const std::string& why, Answer answer) override {
        ++attempts;
        reason = why;
        m_waiting = std::move(answer);
        if (!deferred) give(!refuse);
    }
    void release() override {
        held = false;
        // After release, give() would fail its assertion, and asked() reports false; the
        // late-answer case relies on this to see that a question no longer needed was dropped.
        m_waiting = nullptr;  // an unanswered question is dropped
    }
    // Answers the question asked last.
    void give(bool lock) {
        // ASSERT_TRUE in a void function returns early, so giving with no pending question fails
        // the case instead of calling an empty function.
        ASSERT_TRUE(m_waiting);
        Answer answer = std::move(m_waiting);
        // The pending slot is cleared before the callback runs, so an acquire made from inside the
        // callback keeps its new question.
        m_waiting = nullptr;
        held = lock;
        // The refusal text is what the guard quotes in its note, as the no-login-manager case
        // checks.
        answer(lock, lock ? "" : "no login manager");
    }
    bool asked() const { return static_cast<bool>(m_waiting); }

    bool refuse = false;
    // The answer waits for give().
    bool deferred = false;
    bool held = false;
    int attempts = 0;
    std::string reason;

private:
    Answer m_waiting;
};

// Records the forced logins the guard asks for.
class LoginRecordingJobs : public testing::RecordingJobs {
public:
    // The bool adds 0 or 1, so only forced logins are counted.
    void ensureLogin(bool force) override { forcedLogins += force; }
    int forcedLogins = 0;
};

class SleepGuardTest : public SchedulerFixture {
protected:
    SleepGuardTest() {
        // The destructor detaches the jobs again because doc lives in the base fixture and
        // outlives this member.
        doc.setJobs(&loginJobs);
        signIn();
    }
    ~SleepGuardTest() override { doc.setJobs(nullptr); }

    LoginRecordingJobs loginJobs;
    FakeInhibitor inhibitor;
};

TEST_F(SleepGuardTest, HeldWhileAWindowOpensWithinHalfAnHourAndLetGoAfter) {
    // Window of the 12:00:00 end with 60 s opens at 11:59:00; held from 11:29:00 on.
    core::AucItem& item = addItem("a1", today(12, 0, 0), 60, 5000);
    SleepGuard guard(doc, clock, &inhibitor);
    struct Step {
        int h, m, s;
        bool held;
    } steps[] = {{11, 28, 59, false}, {11, 29, 0, true}, {11, 59, 30, true}, {12, 0, 0, true}};
    for (const Step& step : steps) {
        at(step.h, step.m, step.s);
        guard.tick();
        EXPECT_EQ(inhibitor.held, step.held) << step.h << ":" << step.m << ":" << step.s;
        EXPECT_EQ(guard.holding(), step.held);
    }
    // The bid went out: nothing left to wait for.
    item.BidValue = core::BidStatus::Placed;
    at(12, 0, 1);
    auto report = guard.tick();
    EXPECT_FALSE(inhibitor.held);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("allowed"), std::string::npos);
}

// Each case starts from a fresh item reserved at 5000 yen ending 12:00 with a 60 s bid, changes
// one thing, and asks wantsSleepHold at 11:50; a Failed try still holds, while a price of 6000
// above the bid does not.
TEST_F(SleepGuardTest, OnlyWaitingReservationsKeepTheMachineAwake) {
    at(11, 50, 0);
    struct Case {
        const char* name;
        std::function<void(core::AucItem&)> change;
        bool held;
    } cases[] = {
        {"waiting", [](core::AucItem&) {}, true},
        {"failed try, may fire again",
         [](core::AucItem& i) { i.BidValue = core::BidStatus::Failed; }, true},
        {"overtaken by the price", [](core::AucItem& i) { i.CurrentPrice = 6000; }, false},
        {"win limit", [](core::AucItem& i) { i.BidValue = core::BidStatus::WinLimitReached; },
         false},
        {"ended", [](core::AucItem& i) { i.Ended = 1; }, false},
        {"no reservation", [](core::AucItem& i) { i.cancelReservation(); }, false},
        {"unknown end time", [](core::AucItem& i) { i.EndTime = core::OleDate::invalid(); }, false},
    };
    for (const Case& c : cases) {
        core::AucItem& item = addItem("a1", today(12, 0, 0), 60, 5000);
        c.change(item);
        EXPECT_EQ(wantsSleepHold(doc, clock.nowLocal()), c.held) << c.name;
        // Deleting the item keeps every case at a single auction.
        doc.DeleteAuctions({&item});
    }
}

// A long wait with nothing near: what the user sets or cancels meanwhile counts at the next
// tick.
TEST_F(SleepGuardTest, AReservationSetOrCancelledDuringALongWaitCountsAtTheNextTick) {
    // far opens its window hours away; soon starts without a reservation, so the first tick at
    // 11:00 has nothing to hold for until soon is reserved with a 60 s bid opening at 11:19:00.
    addItem("far", today(18, 0, 0), 60, 5000);
    core::AucItem& soon = addItem("soon", today(11, 20, 0), 0, 0);
    at(11, 0, 0);
    SleepGuard guard(doc, clock, &inhibitor);
    guard.tick();
    EXPECT_FALSE(inhibitor.held);
    doc.reserveOne(soon, 60, 5000);
    // One-second steps stay under the five-second resume threshold, so these ticks are plain ones.
    clock.advance(1s);
    guard.tick();
    EXPECT_TRUE(inhibitor.held);
    doc.cancelReservations({&soon});
    clock.advance(1s);
    guard.tick();
    EXPECT_FALSE(inhibitor.held);
}

TEST_F(SleepGuardTest, AJumpOfMoreThanFiveSecondsIsAResume) {
    struct Case {
        std::chrono::milliseconds gap;
        bool resumed;
    } cases[] = {{1s, false}, {5s, false}, {5001ms, true}, {2h, true}, {-1h, false}};
    for (const Case& c : cases) {
        at(10, 0, 0);
        // The guard runs without an inhibitor here; only the resume detection is looked at.
        SleepGuard guard(doc, clock, nullptr);
        EXPECT_FALSE(guard.tick().resumed);  // the first tick has nothing to compare with
        clock.advance(c.gap);
        EXPECT_EQ(guard.tick().resumed, c.resumed) << c.gap.count() << " ms";
    }
}

// With the machine's clock pair, a sleep is time that passed while no tick came: a new offset
// of the site's clock, or a step of the machine's, moves the time the guard reads but is none.
TEST_F(SleepGuardTest, WithTheClockPairOnlyTimeThatPassedIsAResume) {
    struct Case {
        const char* what;
        std::chrono::milliseconds siteMoves;  // the site's time the guard reads
        std::chrono::milliseconds passes;     // the machine's time that passed
        std::chrono::milliseconds stepped;    // the machine's clock set meanwhile
        bool resumed;
    } cases[] = {
        {"a tick a second later", 1s, 1s, 0ms, false},
        {"the site's offset measured: +30 s", 31s, 1s, 0ms, false},
        {"the machine's clock stepped back an hour", 1s, 1s, -1h, false},
        {"suspended ten minutes", 10min, 10min, 0ms, true},
        {"suspended, and the clock corrected after the resume", 10min, 10min, 30s, true},
    };
    for (const Case& c : cases) {
        // A fresh machine clock per case, starting at the fixture's time, so the steps of one case
        // do not carry into the next.
        auto machine = std::make_shared<core::FakeClock>(clock.now());
        core::FakeClockPair pair(machine);
        at(10, 0, 0);
        SleepGuard guard(doc, clock, nullptr, &pair);
        EXPECT_FALSE(guard.tick().resumed) << c.what;
        clock.advance(c.siteMoves);
        machine->advance(c.passes);
        // The step moves the machine clock without time passing, as a user or time service setting
        // it would.
        pair.step(c.stepped);
        const SleepGuard::TickReport report = guard.tick();
        EXPECT_EQ(report.resumed, c.resumed) << c.what;
        if (c.resumed) {
            // The gap reported is the machine time that passed, 10 minutes, not the 10:30 the
            // stepped clock shows in the last case.
            EXPECT_EQ(report.gap, c.passes) << c.what;
        }
    }
}

// Ticks at 11:00 and 11:40 give a 40-minute resume. passed (window 11:29 to 11:30) fell wholly in
// the sleep and is missed; before ended ahead of the first tick; open's window from 11:39:30 is
// still open and near's at 12:04 is within half an hour, so both are refreshed; placed already
// bid.
TEST_F(SleepGuardTest, AfterAResumeTheMissedAreNamedTheNearRefreshedAndTheLoginChecked) {
    core::AucItem& passed = addItem("passed", today(11, 30, 0), 60, 5000);
    core::AucItem& endedBefore = addItem("before", today(10, 59, 0), 60, 5000);
    core::AucItem& open = addItem("open", today(11, 40, 30), 60, 5000);  // window still open
    core::AucItem& near = addItem("near", today(12, 5, 0), 60, 5000);
    core::AucItem& far = addItem("far", today(18, 0, 0), 60, 5000);
    core::AucItem& placed = addItem("placed", today(11, 20, 0), 60, 5000);
    placed.BidValue = core::BidStatus::Placed;
    (void)endedBefore, (void)far;

    at(11, 0, 0);
    SleepGuard guard(doc, clock, &inhibitor);
    guard.tick();
    // Drops what the first tick refreshed, so only the resume's refreshes are compared.
    loginJobs.refreshed.clear();
    at(11, 40, 0);  // slept 40 minutes
    auto report = guard.tick();

    ASSERT_TRUE(report.resumed);
    EXPECT_EQ(report.gap, 40min);
    ASSERT_EQ(report.missed.size(), 1u);
    EXPECT_EQ(report.missed[0], &passed);
    EXPECT_EQ(loginJobs.forcedLogins, 1);
    std::vector<std::string> refreshed;
    for (core::AucItem* item : report.refreshed) refreshed.push_back(item->AuctionId);
    std::sort(refreshed.begin(), refreshed.end());
    EXPECT_EQ(refreshed, (std::vector<std::string>{"near", "open"}));
    std::sort(loginJobs.refreshed.begin(), loginJobs.refreshed.end());
    EXPECT_EQ(loginJobs.refreshed, refreshed);
    // Still held, since open and near have windows inside the next half hour.
    EXPECT_TRUE(inhibitor.held);
    (void)open, (void)near;
}

TEST_F(SleepGuardTest, WithoutALoginManagerItSaysSoOnceAndTriesAgainLater) {
    // Every question is refused: the first tick notes it once, and the next 60 one-second ticks
    // stay silent and do not ask again.
    inhibitor.refuse = true;
    addItem("a1", today(12, 0, 0), 60, 5000);
    at(11, 40, 0);
    SleepGuard guard(doc, clock, &inhibitor);
    auto first = guard.tick();
    ASSERT_EQ(first.notes.size(), 1u);
    EXPECT_NE(first.notes[0].find("no login manager"), std::string::npos);
    for (int i = 0; i < 60; ++i) {
        clock.advance(1s);
        EXPECT_TRUE(guard.tick().notes.empty());
    }
    EXPECT_EQ(inhibitor.attempts, 1);
    inhibitor.refuse = false;
    clock.advance(kAcquireRetry);  // ticks resume after a jump; the retry is due as well
    guard.tick();
    EXPECT_EQ(inhibitor.attempts, 2);
    EXPECT_TRUE(inhibitor.held);
}

// The login manager answers late: the ticks go on meanwhile without asking again, the answer
// counts from when it came, and a question no longer needed is dropped.
TEST_F(SleepGuardTest, ALateAnswerCountsWhenItComesAndAnUnneededQuestionIsDropped) {
    inhibitor.deferred = true;
    core::AucItem& item = addItem("a1", today(12, 0, 0), 60, 5000);
    at(11, 40, 0);
    SleepGuard guard(doc, clock, &inhibitor);
    EXPECT_TRUE(guard.tick().notes.empty());
    // asking() is true while the answer is pending; the next three ticks leave attempts at 1.
    EXPECT_TRUE(guard.asking());
    for (int i = 0; i < 3; ++i) {
        clock.advance(1s);
        EXPECT_TRUE(guard.tick().notes.empty());
    }
    EXPECT_EQ(inhibitor.attempts, 1);
    // The answer runs the guard's callback straight away, so holding() is true before any tick;
    // the note about sleep being held off waits for the next tick.
    inhibitor.give(true);
    EXPECT_TRUE(guard.holding());
    clock.advance(1s);
    auto report = guard.tick();
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("held off"), std::string::npos);

    // Let go, asked again, and the reservation cancelled before the answer.
    doc.cancelReservations({&item});
    clock.advance(1s);
    guard.tick();
    EXPECT_FALSE(inhibitor.held);
    doc.reserveOne(item, 60, 5000);
    clock.advance(1s);
    guard.tick();
    EXPECT_EQ(inhibitor.attempts, 2);
    doc.cancelReservations({&item});
    clock.advance(1s);
    EXPECT_TRUE(guard.tick().notes.empty());  // nothing was held: nothing to tell
    EXPECT_FALSE(inhibitor.asked());
    EXPECT_FALSE(guard.asking());

    // A refusal that takes 20 s to come: the next try is due five minutes after it came.
    doc.reserveOne(item, 60, 5000);
    clock.advance(1s);
    guard.tick();
    EXPECT_EQ(inhibitor.attempts, 3);
    clock.advance(20s);
    inhibitor.give(false);
    EXPECT_FALSE(guard.asking());
    clock.advance(1s);
    report = guard.tick();
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("cannot be held off"), std::string::npos);
    clock.advance(kAcquireRetry - 2s);
    guard.tick();
    EXPECT_EQ(inhibitor.attempts, 3);
    clock.advance(1s);
    guard.tick();
    EXPECT_EQ(inhibitor.attempts, 4);
}

TEST_F(SleepGuardTest, TheWatchLogsAndReportsAMissedReservation) {
    // The item ends at 11:30 with a 60 s bid, between the ticks at 11:00 and 11:45, so it is
    // missed; the 45-minute jump is the 2700 s in the log.
    addItem("a1", today(11, 30, 0), 60, 5000).Title = "camera";
    const auto folder =
        std::filesystem::temp_directory_path() / ("sorvikan-watch-" + std::to_string(::getpid()));
    // Clears a folder left by an earlier run, so the watch must create the sub folder itself.
    std::filesystem::remove_all(folder);
    std::vector<std::string> notes;
    // Keeps every notification raised so their number and text can be checked.
    struct : Notifier {
        void notify(const Notification& n) override { raised.push_back(n); }
        std::vector<Notification> raised;
    } notifier;
    core::MemorySettings settings;
    {
        // The block ends the watch's life before the checks, so its release of the inhibitor and
        // its log writes are in place by then.
        BidWatchServices services;
        services.notifier = &notifier;
        services.settings = &settings;
        services.logFile = folder / "sub" / "bids.log";
        services.inhibitor = &inhibitor;
        services.note = [&](const std::string& line) { notes.push_back(line); };
        BidWatch watch(doc, clock, services);
        at(11, 0, 0);
        watch.beforeBidTick();
        watch.afterBidTick({});
        at(11, 45, 0);
        watch.beforeBidTick();
        watch.afterBidTick({});
    }
    EXPECT_FALSE(inhibitor.held);  // let go when the watch goes
    std::ifstream in(folder / "sub" / "bids.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("a1  armed  5,000 yen  camera"), std::string::npos) << text;
    EXPECT_NE(text.find("resumed after 2700 s"), std::string::npos) << text;
    EXPECT_NE(text.find("2024-05-01 11:45:00  a1  missed  5,000 yen  camera"), std::string::npos)
        << text;
    bool noted = false;
    // find returning 0 means the note begins with the text.
    for (const auto& line : notes) noted = noted || line.find("missed while asleep: a1") == 0;
    EXPECT_TRUE(noted);
    ASSERT_EQ(notifier.raised.size(), 1u);
    EXPECT_EQ(notifier.raised[0].title, core::text(core::TextId::NotifyMissed));
    EXPECT_NE(notifier.raised[0].body.find("camera"), std::string::npos);
    std::filesystem::remove_all(folder);
}

// The window opening decides, not the end: ends-first ends 12:00 with 10 s and opens 11:59:50,
// opens-first ends 12:05 with 600 s and opens 11:55:00.
TEST_F(SleepGuardTest, TheNextDueReservationIsTheOneWhoseWindowOpensFirst) {
    at(11, 0, 0);
    // With no auctions there is nothing due and the result is null.
    EXPECT_EQ(nextDueReservation(doc, clock.nowLocal()), nullptr);
    addItem("ends-first", today(12, 0, 0), 10, 5000);                           // opens 11:59:50
    core::AucItem& early = addItem("opens-first", today(12, 5, 0), 600, 5000);  // 11:55:00
    addItem("passed", today(10, 59, 0), 60, 5000);
    // The sixth argument is a current price of 6000 over the 5000 bid, so this one is overtaken
    // and skipped, as is passed.
    addItem("overtaken", today(11, 30, 0), 60, 5000, 6000);
    EXPECT_EQ(nextDueReservation(doc, clock.nowLocal()), &early);
    // wholeSeconds gives an optional, so the assertion checks a time was found before comparing
    // seconds.
    const auto opens = wholeSeconds(windowOpens(early));
    ASSERT_TRUE(opens);
    EXPECT_EQ(*opens, *wholeSeconds(today(11, 55, 0)));
    // A Running bid is no longer waiting, so the next due falls back to ends-first.
    early.BidValue = core::BidStatus::Running;
    EXPECT_EQ(nextDueReservation(doc, clock.nowLocal())->AuctionId, "ends-first");
}

}  // namespace
}  // namespace sorvikan::bidding
