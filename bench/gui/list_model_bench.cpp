// The main list over 10,000 auctions: a rebuild (filters and the sort by end time), a header
// click that sorts by title, and one screenful of cell texts, each beside a baseline measured in
// the same run: a bare stable sort of the same item pointers by end time. The counters
// *_ratio are the list's time divided by the baseline's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/velto_doc.h"
#include "ui/auction_list_model.h"

namespace {

using namespace sorvikan;
using Clock = std::chrono::steady_clock;

constexpr int kAuctions = 10000;

void fill(core::CVeltoDoc& doc, const core::OleDate& now) {
    for (int i = 0; i < kAuctions; ++i) {
        core::AucItem* item =
            doc.insertAuction(doc.createAuction({"a" + std::to_string(100000 + i)}));
        item->GroupName.setKey("");
        // Spread end times and titles so that the sorts do real work.
        item->EndTime = now.addSeconds((i * 7919LL) % (7 * 86400) - 86400);
        item->Title = "title " + std::to_string((i * 104729) % kAuctions);
        item->CurrentPrice = (i * 31) % 50000;
        item->BidPrice = i % 3 == 0 ? 20000 : 0;
    }
}

void ListModelAgainstBareSort(benchmark::State& state) {
    auto clock =
        std::make_shared<core::FakeClock>(std::chrono::system_clock::from_time_t(1'714'500'000));
    core::CVeltoDoc doc;
    fill(doc, clock->nowLocal());
    ui::AuctionListModel model(doc, clock);
    model.setLayout(ui::ListLayout::OneLine);

    Clock::duration rebuildTime{}, sortTime{}, screenTime{}, baseTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        model.rebuild();
        auto t1 = Clock::now();
        model.sortByColumn(10);
        auto t2 = Clock::now();
        std::size_t bytes = 0;
        for (int row = 1; row <= 40; ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                bytes += model.cellText(row, column).size();
        benchmark::DoNotOptimize(bytes);
        auto t3 = Clock::now();
        std::vector<core::AucItem*> items(doc.auctions().begin(), doc.auctions().end());
        std::stable_sort(
            items.begin(), items.end(),
            [](const core::AucItem* a, const core::AucItem* b) { return a->EndTime < b->EndTime; });
        benchmark::DoNotOptimize(items.data());
        auto t4 = Clock::now();
        rebuildTime += t1 - t0;
        sortTime += t2 - t1;
        screenTime += t3 - t2;
        baseTime += t4 - t3;
    }
    const double base = std::max<double>(1.0, static_cast<double>(baseTime.count()));
    state.counters["rebuild_ratio"] = static_cast<double>(rebuildTime.count()) / base;
    state.counters["title_sort_ratio"] = static_cast<double>(sortTime.count()) / base;
    state.counters["screenful_ratio"] = static_cast<double>(screenTime.count()) / base;
}
BENCHMARK(ListModelAgainstBareSort)->Unit(benchmark::kMillisecond);

}  // namespace
