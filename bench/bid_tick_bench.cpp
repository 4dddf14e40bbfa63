// One bid scheduler tick over a list of 10,000 reserved auctions, none of them due (the common
// case: the tick runs every second and only walks the list), beside a bare loop that reads the
// same fields of the same items in the same run. The counter walk_time_ratio is the tick's time
// divided by the bare walk's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bidding/bid_scheduler.h"
#include "core/clock.h"
#include "core/velto_doc.h"
#include "net/worker_job.h"

namespace {

using namespace sorvikan;
using Clock = std::chrono::steady_clock;

constexpr int kAuctions = 10000;

class NoJobs : public bidding::BidJobs {
public:
    void submit(std::unique_ptr<net::WorkerJob>) override { ++submitted; }
    int submitted = 0;
};

void BidTickAgainstBareWalk(benchmark::State& state) {
    core::CVeltoDoc doc;
    core::FakeClock clock(std::chrono::system_clock::from_time_t(1'714'500'000));
    NoJobs jobs;
    bidding::BidScheduler scheduler(doc, clock, jobs, bidding::JobSetup{});
    doc.restoreAccount("taro", "pass");
    doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
    const core::OleDate end = clock.nowLocal().addSeconds(3600);
    for (int i = 0; i < kAuctions; ++i) {
        core::AucItem* item =
            doc.insertAuction(doc.createAuction({"a" + std::to_string(100000 + i)}));
        item->GroupName.setKey("");
        item->EndTime = end;
        item->CurrentPrice = 1000;
        item->setReservation(30, 5000);
        item->AucItemValue = core::JobStatus::Done;
    }

    Clock::duration tickTime{}, walkTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        scheduler.BidTick();
        auto t1 = Clock::now();
        std::int64_t sum = 0;
        for (const core::AucItem* item : doc.auctions())
            sum += item->BidPrice + static_cast<std::int32_t>(item->BidValue) + item->CurrentPrice +
                   static_cast<std::int32_t>(item->AucItemValue) + item->Ended +
                   static_cast<std::int64_t>(item->EndTime.value());
        benchmark::DoNotOptimize(sum);
        auto t2 = Clock::now();
        tickTime += t1 - t0;
        walkTime += t2 - t1;
    }
    if (jobs.submitted != 0) state.SkipWithError("a tick started a job");
    state.counters["walk_time_ratio"] =
        std::chrono::duration<double>(tickTime) / std::chrono::duration<double>(walkTime);
}
BENCHMARK(BidTickAgainstBareWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
