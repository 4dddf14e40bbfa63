#include "core/clock_pair.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/site_time_clock.h"

namespace sorvikan::core {
namespace {

using namespace std::chrono_literals;
using TimePoint = Clock::TimePoint;
using Reading = ClockPair::Reading;

// Readings as the machine gives them: the real-time clock and the time that passed (boot
// time, suspends included), both moved by hand.
TEST(StepWatch, TellsStepsOfTheRealTimeClockFromTimePassingAndSuspends) {
    struct Look {
        std::chrono::nanoseconds realMoves;
        std::chrono::nanoseconds passes;
        std::optional<std::chrono::nanoseconds> step;
    };
    struct Case {
        const char* what;
        std::vector<Look> looks;
    } cases[] = {
        {"a second passes, twice: no step", {{1s, 1s, {}}, {1s, 1s, {}}}},
        {"stepped forward by ten seconds", {{1s, 1s, {}}, {11s, 1s, 10s}, {1s, 1s, {}}}},
        {"stepped back by an hour", {{1s, 1s, {}}, {1s - 1h, 1s, -1h}, {1s, 1s, {}}}},
        {"a suspend of twenty minutes without a step", {{20min, 20min, {}}, {1s, 1s, {}}}},
        {"stepped by 30 s during a suspend of twenty minutes", {{20min + 30s, 20min, 30s}}},
        {"a step of 0.4 s is too small to tell from two readings",
         {{1400ms, 1s, {}}, {1s, 1s, {}}}},
        {"small steps add up until they are told, all of them",
         {{1300ms, 1s, {}}, {1300ms, 1s, 600ms}, {1s, 1s, {}}}},
        {"just over the threshold either way", {{1501ms, 1s, 501ms}, {499ms, 1s, -501ms}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepWatch watch;
        Reading reading{TimePoint(1'800'000'000s), 5000s};
        EXPECT_FALSE(watch.look(reading).has_value());
        for (const Look& look : c.looks) {
            reading.real += look.realMoves;
            reading.passed += look.passes;
            EXPECT_EQ(watch.look(reading), look.step);
        }
    }
}

TEST(StepWatch, SettlingTakesEveryStepIntoAccountHoweverSmall) {
    StepWatch watch;
    Reading reading{TimePoint(1'800'000'000s), 5000s};
    EXPECT_FALSE(watch.settle(reading).has_value());
    reading.real += 300ms;
    EXPECT_FALSE(watch.look(reading).has_value());
    EXPECT_EQ(watch.settle(reading), 300ms);
    // Settled, it is not told again once more steps add to it.
    reading.real += 300ms;
    EXPECT_FALSE(watch.look(reading).has_value());
}

TEST(SystemClockPair, ReadsTheSystemClockAndTimeThatPasses) {
    SystemClockPair pair;
    const Reading first = pair.read();
    EXPECT_LT(std::chrono::abs(first.real - std::chrono::system_clock::now()), 1s);
    std::this_thread::sleep_for(20ms);
    const Reading second = pair.read();
    EXPECT_GE(second.passed - first.passed, 20ms);
    // Nobody sets this machine's clock in a test: the two moved alike.
    EXPECT_LT(std::chrono::abs((second.real - first.real) - (second.passed - first.passed)),
              StepWatch::kThreshold);
}

// The site's time over a fake machine clock whose steps the pair tells.
class SteppedSiteClock : public ::testing::Test {
protected:
    SteppedSiteClock()
        : machine(std::make_shared<FakeClock>(TimePoint(1'800'000'000s))),
          pairOwned(std::make_unique<FakeClockPair>(machine)),
          pair(*pairOwned),
          site(machine, std::move(pairOwned)) {}

    std::shared_ptr<FakeClock> machine;
    std::unique_ptr<FakeClockPair> pairOwned;
    FakeClockPair& pair;
    SiteTimeClock site;
};

TEST_F(SteppedSiteClock, AStepOfTheMachinesClockLeavesSiteTimeWhereItWas) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds step;
    } cases[] = {{"forward", 10s}, {"back", -3600s}, {"back a little", -700ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site.setOffset(30s);
        const TimePoint before = site.now();
        pair.step(c.step);
        machine->advance(1s);
        // The first look after the step finds it: the site's time went on by the second only.
        EXPECT_EQ(site.now(), before + 1s);
        EXPECT_EQ(
            site.trustedOffset(),
            SiteTimeClock::Offset(30s) - std::chrono::duration_cast<SiteTimeClock::Offset>(c.step));
        const std::vector<SiteTimeClock::MachineStep> steps = site.takeSteps();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].step, c.step);
        EXPECT_EQ(steps[0].before, SiteTimeClock::Offset(30s));
        EXPECT_EQ(steps[0].after, site.trustedOffset());
        EXPECT_TRUE(site.takeSteps().empty());
    }
}

TEST_F(SteppedSiteClock, WithNothingTrustedSiteTimeFollowsTheMachinesClockAndTellsTheStep) {
    pair.step(10s);
    EXPECT_EQ(site.now(), machine->now());
    const std::vector<SiteTimeClock::MachineStep> steps = site.takeSteps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FALSE(steps[0].before.has_value());
    EXPECT_FALSE(steps[0].after.has_value());
}

TEST_F(SteppedSiteClock, AMeasuredOffsetSettlesEarlierSmallSteps) {
    // A step too small to be told is in what the next measurement measures: it is not taken
    // back again when a later small step adds to it.
    site.setOffset(0s);
    pair.step(400ms);
    EXPECT_EQ(site.now(), machine->now());
    site.setOffset(-400ms);
    pair.step(400ms);
    EXPECT_EQ(site.now(), machine->now() - 400ms);
    EXPECT_TRUE(site.takeSteps().empty());
}

TEST_F(SteppedSiteClock, TheProgramsOwnSettingIsFollowedExactlyAndOnce) {
    site.setOffset(2500ms);
    const TimePoint before = site.now();
    // Set 0.3 s forward (too little to be told as a step), then 2 s more, of which a reader
    // of the time may have found the step already.
    pair.step(300ms);
    site.followMachineSet();
    EXPECT_EQ(site.now(), before);
    pair.step(2s);
    EXPECT_EQ(site.now(), before);
    site.followMachineSet();
    EXPECT_EQ(site.now(), before);
    EXPECT_EQ(site.trustedOffset(), SiteTimeClock::Offset(200ms));
}

// A fake machine clock that is stepped while a wait on it goes on.
class ClockSteppedInAWait : public FakeClock {
public:
    using FakeClock::FakeClock;
    bool sleepUntil(TimePoint deadline) override {
        const bool woke = FakeClock::sleepUntil(deadline);
        if (++waits == 1 && pair) pair->step(step);
        return woke;
    }
    FakeClockPair* pair = nullptr;
    std::chrono::nanoseconds step{};
    int waits = 0;
};

TEST(SiteTimeClockSteps, AWaitForASiteMomentEndsOnItWhicheverWayTheMachinesClockIsStepped) {
    for (const std::chrono::nanoseconds step :
         {std::chrono::nanoseconds(10s), std::chrono::nanoseconds(-10s),
          std::chrono::nanoseconds(-1h)}) {
        SCOPED_TRACE(step.count());
        auto machine = std::make_shared<ClockSteppedInAWait>(TimePoint(1'800'000'000s));
        auto pair = std::make_unique<FakeClockPair>(machine);
        machine->pair = pair.get();
        machine->step = step;
        SiteTimeClock site(machine, std::move(pair));
        site.setOffset(5s);
        const TimePoint due = site.now() + 2s;
        ASSERT_TRUE(site.sleepUntil(due));
        // Neither at once (forward) nor a step later (back): at the site's moment.
        EXPECT_EQ(site.now(), due);
        EXPECT_EQ(machine->now(), due - 5s + step);
    }
}

}  // namespace
}  // namespace sorvikan::core
