// Keyword matching of a three-group expression over a 100 KB page (MB/s of page), beside
// memmem looking for the expression's first word over the same bytes in the same run. The
// words of each group sit at the very end, so every group scans the page: the counter
// memmem_time_ratio is our time for the whole expression divided by memmem's single pass.

#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <string>

#include "core/cp932_literal.h"
#include "net/euc_to_sjis.h"
#include "sample_page.h"
#include "tools/keyword_expression.h"

namespace {

using namespace sorvikan::core::literals;
using Clock = std::chrono::steady_clock;

const std::string& page() {
    static const std::string p = [] {
        std::string text = sorvikan::net::EucToSjis(sorvikan::bench::sampleEucJpPage(100 * 1024));
        text.resize(100 * 1024);
        // One word of each group at the end; the second in hiragana, found through the folding.
        text += std::string("望遠 ぺんたっくす 三脚"_sj);
        return text;
    }();
    return p;
}

void ExpressionAgainstMemmem(benchmark::State& state) {
    const auto expression =
        sorvikan::tools::KeywordExpression::parse("ズーム or 望遠 ニコン or ペンタックス 三脚"_sj);
    const std::string firstWord(std::string("ズーム"_sj));
    const std::string& text = page();
    Clock::duration oursTime{}, memmemTime{};
    bool matched = false;
    const void* found = nullptr;
    for (auto _ : state) {
        auto t0 = Clock::now();
        matched = expression.matches(text);
        benchmark::DoNotOptimize(matched);
        auto t1 = Clock::now();
        found = memmem(text.data(), text.size(), firstWord.data(), firstWord.size());
        benchmark::DoNotOptimize(found);
        auto t2 = Clock::now();
        oursTime += t1 - t0;
        memmemTime += t2 - t1;
    }
    if (found || !matched)
        state.SkipWithError("the page should hold one word of every group and not the first");
    const double megabytes =
        static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["matched"] = matched ? 1 : 0;
    state.counters["ours_MB_per_s"] = megabytes / std::chrono::duration<double>(oursTime).count();
    state.counters["memmem_MB_per_s"] =
        megabytes / std::chrono::duration<double>(memmemTime).count();
    state.counters["memmem_time_ratio"] =
        std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(memmemTime);
}

}  // namespace

BENCHMARK(ExpressionAgainstMemmem)->Unit(benchmark::kMicrosecond);
