#include "bidding/second_ticker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace sorvikan::bidding {
namespace {

using namespace std::chrono_literals;
using TimePoint = core::Clock::TimePoint;

TEST(SecondTicker, NextTickIsJustPastTheNextSecond) {
    const TimePoint second(1'800'000'000s);
    struct Case {
        TimePoint now;
        TimePoint next;
    } cases[] = {
        {second, second + 5ms},
        {second + 2ms, second + 5ms},  // the margin of this second has not passed yet
        {second + 5ms, second + 1s + 5ms},
        {second + 999ms, second + 1s + 5ms},
    };
    for (const Case& c : cases) EXPECT_EQ(SecondTicker::nextTick(c.now, 5ms), c.next);
}

TEST(SecondTicker, NextSecondTickNeverRepeatsTheSecondNowIsIn) {
    const TimePoint second(1'800'000'000s);
    // A timer that ticks without reading the clock again: a tick taken at `second` (a clock that
    // stands still) or a hair early must not come again before the next second.
    for (const TimePoint now : {second, second + 2ms, second + 5ms, second + 999ms})
        EXPECT_EQ(SecondTicker::nextSecondTick(now, 5ms), second + 1s + 5ms);
    EXPECT_EQ(SecondTicker::nextSecondTick(second - 1ms, 5ms), second + 5ms);
}

TEST(SecondTicker, TicksOncePerSecondOnTheFakeClockWithoutWaiting) {
    core::FakeClock clock(TimePoint(1'800'000'000s) + 400ms);
    SecondTicker ticker(clock);
    std::vector<TimePoint> ticks;
    ticker.run([&] {
        ticks.push_back(clock.now());
        return ticks.size() < 3;
    });
    ASSERT_EQ(ticks.size(), 3u);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], TimePoint(1'800'000'001s) + std::chrono::seconds(i) +
                                SecondTicker::kDefaultMargin);
}

TEST(SecondTicker, AWaitThatEndsEarlyIsResumed) {
    core::FakeClock clock(TimePoint(1'800'000'000s));
    int waits = 0;
    // A front end's wait that returns after delivering work, before the moment.
    SecondTicker ticker(clock, 5ms, [&](TimePoint deadline) {
        ++waits;
        clock.advance((deadline - clock.now()) / 2 + 1ns);
        return true;
    });
    TimePoint fired{};
    ticker.run([&] {
        fired = clock.now();
        return false;
    });
    EXPECT_GE(fired, TimePoint(1'800'000'000s) + 5ms);
    EXPECT_GT(waits, 1);
}

TEST(SecondTicker, StopFromAnotherThreadEndsTheRun) {
    core::SystemClock clock;
    std::promise<void> waiting;
    std::future<void> waitBegan = waiting.get_future();
    bool told = false;
    SecondTicker ticker(clock, SecondTicker::kDefaultMargin, [&](TimePoint deadline) {
        if (!std::exchange(told, true)) waiting.set_value();
        return clock.sleepUntil(deadline);
    });
    // Stopped once the run is waiting for a tick, not at a guessed moment.
    std::thread stopper([&] {
        waitBegan.wait();
        ticker.stop();
    });
    ticker.run([] { return true; });
    stopper.join();
    EXPECT_TRUE(ticker.stopped());
}

}  // namespace
}  // namespace sorvikan::bidding
