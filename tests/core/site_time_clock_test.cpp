#include "core/site_time_clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvikan::core {
namespace {

using namespace std::chrono_literals;
using TimePoint = Clock::TimePoint;

// A fake machine clock that lets the test act at every step of a wait.
class SteppedClock : public FakeClock {
public:
    using FakeClock::FakeClock;
    bool sleepUntil(TimePoint deadline) override {
        const bool woke = FakeClock::sleepUntil(deadline);
        ++steps;
        if (onStep) onStep(steps);
        return woke;
    }
    std::function<void(int)> onStep;
    int steps = 0;
};

TEST(SiteTimeClock, IsTheMachinesTimePlusTheOffsetAndSetsTheMachineUnchanged) {
    auto machine = std::make_shared<FakeClock>(TimePoint(1'800'000'000s));
    SiteTimeClock site(machine);
    EXPECT_EQ(site.now(), machine->now());
    EXPECT_FALSE(site.trustedOffset().has_value());

    site.setOffset(-30'250ms);
    EXPECT_EQ(site.now(), TimePoint(1'800'000'000s) - 30'250ms);
    EXPECT_EQ(site.trustedOffset(), SiteTimeClock::Offset(-30'250ms));
    EXPECT_EQ(site.nowLocal(), OleDate::fromTimeT(1'800'000'000 - 31));

    // Setting the time is the user's command for the machine's clock: the moment goes there
    // as given, not shifted by the offset.
    std::string error;
    ASSERT_TRUE(site.setTime(TimePoint(1'700'000'000s), error));
    EXPECT_EQ(machine->now(), TimePoint(1'700'000'000s));
    EXPECT_EQ(site.now(), TimePoint(1'700'000'000s) - 30'250ms);
}

TEST(SiteTimeClock, AWaitFollowsAnOffsetMovedWhileItWaits) {
    struct Case {
        const char* what;
        SiteTimeClock::Offset moveTo;
    } cases[] = {
        {"the site turns out ahead: the moment comes sooner", 5s},
        {"the site turns out behind: the moment comes later", -5s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = std::make_shared<SteppedClock>(TimePoint(1'800'000'000s));
        SiteTimeClock site(machine);
        site.setOffset(0s);
        machine->onStep = [&](int step) {
            if (step == 1) site.setOffset(c.moveTo);
        };
        const TimePoint deadline = site.now() + 10s;
        ASSERT_TRUE(site.sleepUntil(deadline));
        // Woken on the site's moment as the offset now says, not as it said when the wait began.
        EXPECT_EQ(site.now(), deadline);
        EXPECT_EQ(machine->now(), deadline - c.moveTo);
    }
}

TEST(SiteTimeClock, AnInterruptEndsTheWait) {
    auto machine = std::make_shared<SystemClock>();
    SiteTimeClock site(machine);
    site.setOffset(2h);
    site.interrupt();
    EXPECT_FALSE(site.sleepUntil(site.now() + 1h));
    EXPECT_TRUE(site.sleepUntil(site.now() + 1ms));
}

}  // namespace
}  // namespace sorvikan::core
