#include "bidding/second_ticker.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "bidding_test_support.h"
#include "core/site_time_clock.h"
#include "site/bid_job.h"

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

// Reservations opening one after another while the site's offset is measured anew: forward by
// half a minute, back again, and by fractions of a second either way. Each fires once, inside
// its window as the site's clock has it at that moment.
TEST(SecondTicker, AMovedOffsetNeitherSkipsNorRepeatsAReservation) {
    auto machine =
        std::make_shared<core::FakeClock>(testing::localTime(2024, 5, 1, 11, 0, 0) + 300ms);
    core::SiteTimeClock site(machine);
    site.setOffset(0s);
    testing::RecordingJobs jobs;
    core::CVeltoDoc doc(&jobs);
    BidScheduler scheduler(doc, site, jobs, JobSetup{});
    doc.restoreAccount("taro", "pass");
    doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, site.nowLocal());
    constexpr int kItems = 40;
    std::map<std::string, std::time_t> opens;
    for (int i = 0; i < kItems; ++i) {
        const std::string id = "a" + std::to_string(100 + i);
        core::AucItem* item = doc.insertAuction(doc.createAuction({id}));
        const std::time_t open = std::chrono::system_clock::to_time_t(
            testing::localTime(2024, 5, 1, 11, 0, 10) + std::chrono::seconds(2 * i));
        item->EndTime = core::OleDate::fromTimeT(open + 20);
        item->CurrentPrice = 1000;
        item->setReservation(20, 5000);
        item->AucItemValue = core::JobStatus::Done;
        opens[id] = open;
    }
    const std::map<int, std::chrono::milliseconds> moves = {
        {12, 30'000ms}, {20, 0ms}, {40, 400ms}, {50, -400ms}, {60, 0ms}};

    SecondTicker ticker(site);
    std::vector<std::time_t> tickSeconds;
    std::map<std::string, std::vector<std::time_t>> fired;
    std::map<std::string, std::time_t> moments;
    ticker.run([&] {
        const std::time_t now = std::chrono::system_clock::to_time_t(site.now());
        tickSeconds.push_back(now);
        const std::size_t before = jobs.submitted.size();
        scheduler.BidTick();
        for (std::size_t j = before; j < jobs.submitted.size(); ++j)
            if (jobs.submitted[j]->kind() == net::JobKind::BidForItem) {
                const auto& bid = static_cast<const site::BidJob&>(*jobs.submitted[j]);
                fired[bid.key()].push_back(now);
                moments[bid.key()] = std::chrono::system_clock::to_time_t(bid.moment().due);
            }
        if (auto move = moves.find(static_cast<int>(tickSeconds.size())); move != moves.end())
            site.setOffset(move->second);
        return tickSeconds.size() < 100;
    });

    for (const auto& [id, open] : opens) {
        SCOPED_TRACE(id);
        ASSERT_EQ(fired[id].size(), 1u);
        // Started at most its early start ahead, and held for the window's opening.
        EXPECT_GE(fired[id][0], open - BidScheduler::kMaxEarlySeconds);
        EXPECT_LE(fired[id][0], open + 20);
        EXPECT_EQ(moments[id], open);
    }
    // Each second once, the one step back of half a minute apart: that one is followed to its
    // new second at once instead of being waited out.
    int back = 0;
    for (std::size_t i = 1; i < tickSeconds.size(); ++i) {
        if (tickSeconds[i] > tickSeconds[i - 1]) continue;
        ++back;
        EXPECT_EQ(i, 20u);
        EXPECT_EQ(tickSeconds[i - 1] - tickSeconds[i], 29);
    }
    EXPECT_EQ(back, 1);
}

}  // namespace
}  // namespace sorvikan::bidding
