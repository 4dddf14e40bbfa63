// Finding every occurrence of a marker in a converted page, beside memmem doing the same on the
// same bytes in the same run. The counter memmem_time_ratio is our time divided by memmem's.

#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <string>

#include "core/cp932_literal.h"
#include "net/euc_to_sjis.h"
#include "sample_page.h"
#include "site/sjis_search.h"

namespace {

using namespace sorvikan::core::literals;
using Clock = std::chrono::steady_clock;

const std::string& page() {
    static const std::string p = sorvikan::net::EucToSjis(sorvikan::bench::sampleEucJpPage());
    return p;
}

const std::string_view kMarkers[] = {
    "<td class=\"pr\">",     // ASCII, begins with the commonest byte of a page
    "円</td>"_sj,            // Japanese, on every row
    "現在の価格："_sj,       // Japanese, once at the very end
    "<div id=\"missing\">",  // absent: one pass over the whole page
    "<td>",                  // short, made only of the commonest bytes
};

enum class Mode { Exact, NoCase };

std::size_t countOurs(std::string_view text, std::string_view marker, Mode mode) {
    std::size_t count = 0;
    std::ptrdiff_t at = 0;
    for (;;) {
        at = mode == Mode::Exact ? sorvikan::site::FindExact(text, marker, at)
                                 : sorvikan::site::FindNoCase(text, marker, at);
        if (at < 0) return count;
        ++count;
        at += static_cast<std::ptrdiff_t>(marker.size());
    }
}

std::size_t countMemmem(std::string_view text, std::string_view marker) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (const void* hit =
               memmem(at, static_cast<std::size_t>(end - at), marker.data(), marker.size())) {
        ++count;
        at = static_cast<const char*>(hit) + marker.size();
    }
    return count;
}

void SearchAgainstMemmem(benchmark::State& state, Mode mode) {
    const std::string_view marker = kMarkers[state.range(0)];
    Clock::duration oursTime{}, memmemTime{};
    std::size_t ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours = countOurs(page(), marker, mode);
        benchmark::DoNotOptimize(ours);
        auto t1 = Clock::now();
        theirs = countMemmem(page(), marker);
        benchmark::DoNotOptimize(theirs);
        auto t2 = Clock::now();
        oursTime += t1 - t0;
        memmemTime += t2 - t1;
    }
    if (ours != theirs) state.SkipWithError("the searches found different numbers of markers");
    state.counters["hits"] = static_cast<double>(ours);
    state.counters["memmem_time_ratio"] =
        std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(memmemTime);
}

void FindExactAgainstMemmem(benchmark::State& state) {
    SearchAgainstMemmem(state, Mode::Exact);
}
void FindNoCaseAgainstMemmem(benchmark::State& state) {
    SearchAgainstMemmem(state, Mode::NoCase);
}
BENCHMARK(FindExactAgainstMemmem)->DenseRange(0, std::size(kMarkers) - 1);
BENCHMARK(FindNoCaseAgainstMemmem)->DenseRange(0, std::size(kMarkers) - 1);

}  // namespace
