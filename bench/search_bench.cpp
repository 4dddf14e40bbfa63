// The search inside the list over 1,000 auctions with the whole stored page as the target
// (about 50 KB each), beside one memmem pass over the same pages for the keyword that decides
// the search, in the same run. Counters: seconds for each and memmem_time_ratio.

#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/auc_item.h"
#include "core/cp932_literal.h"
#include "core/velto_doc.h"
#include "net/euc_to_sjis.h"
#include "sample_page.h"
#include "tools/auction_filter.h"
#include "tools/document_search.h"

namespace {

using namespace sorvikan;
using namespace sorvikan::core::literals;
using Clock = std::chrono::steady_clock;

constexpr int kAuctions = 1000;

void SearchWholePages(benchmark::State& state) {
    core::CVeltoDoc doc;
    const std::string base = net::EucToSjis(bench::sampleEucJpPage(50 * 1024));
    std::vector<core::AucItem*> items;
    for (int i = 0; i < kAuctions; ++i) {
        auto item = doc.createAuction({"b" + std::to_string(1000000 + i), 0, "title"});
        item->PageHtml = base + std::to_string(i);
        items.push_back(doc.insertAuction(std::move(item)));
    }
    // "カメラ" is on every page early; "三脚" on none, so each page is read to its end.
    tools::AuctionFilter filter;
    filter.parseInclude("カメラ 三脚"_sj);
    const std::string decisive(std::string("三脚"_sj));

    double ours = 0, theirs = 0;
    std::size_t bytes = 0;
    int hits = -1;
    for (auto _ : state) {
        auto t0 = Clock::now();
        hits = tools::searchAuctions(doc, items, filter).hits;
        auto t1 = Clock::now();
        std::size_t found = 0;
        bytes = 0;
        for (const core::AucItem* item : items) {
            bytes += item->PageHtml.size();
            if (memmem(item->PageHtml.data(), item->PageHtml.size(), decisive.data(),
                       decisive.size()))
                ++found;
        }
        benchmark::DoNotOptimize(found);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    if (hits != 0) state.SkipWithError("no page should be a hit");
    const auto n = static_cast<double>(state.iterations());
    state.counters["pages_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["search_s"] = ours / n;
    state.counters["memmem_s"] = theirs / n;
    state.counters["memmem_time_ratio"] = ours / theirs;
}

}  // namespace

BENCHMARK(SearchWholePages)->Unit(benchmark::kMillisecond)->Iterations(5);
