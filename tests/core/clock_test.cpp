#include "core/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorvikan::core {
namespace {

using namespace std::chrono_literals;

TEST(FakeClock, MovesOnlyWhenToldAndNeverTouchesTheMachine) {
    FakeClock clock(Clock::TimePoint(1'800'000'000s));
    EXPECT_EQ(clock.now(), Clock::TimePoint(1'800'000'000s));
    EXPECT_TRUE(clock.sleepUntil(Clock::TimePoint(1'800'000'005s)));
    EXPECT_EQ(clock.now(), Clock::TimePoint(1'800'000'005s));
    EXPECT_TRUE(clock.sleepUntil(Clock::TimePoint(1'800'000'001s)));  // the past: no move back
    EXPECT_EQ(clock.now(), Clock::TimePoint(1'800'000'005s));

    std::string error;
    EXPECT_TRUE(clock.setTime(Clock::TimePoint(1'700'000'000s), error));
    EXPECT_EQ(clock.now(), Clock::TimePoint(1'700'000'000s));
    clock.refuseSetting("no right");
    EXPECT_FALSE(clock.setTime(Clock::TimePoint(1s), error));
    EXPECT_EQ(error, "no right");

    clock.interrupt();
    EXPECT_FALSE(clock.sleepUntil(Clock::TimePoint(1'900'000'000s)));
    EXPECT_EQ(clock.now(), Clock::TimePoint(1'700'000'000s));
}

TEST(SystemClock, InterruptEndsAWait) {
    SystemClock clock;
    // Whether it lands before the wait begins or during it, the interrupt ends the wait: it is
    // kept until a wait takes it.
    std::thread waker([&] { clock.interrupt(); });
    EXPECT_FALSE(clock.sleepUntil(clock.now() + 1h));
    waker.join();
    // Taken once: the next wait runs to its deadline.
    EXPECT_TRUE(clock.sleepUntil(clock.now() + 1ms));
}

}  // namespace
}  // namespace sorvikan::core
