// Converting a downloaded page, beside glibc iconv converting the same bytes in the same run.
// The counter iconv_time_ratio is iconv's time divided by ours: the speed-up.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <string>

#include "net/euc_to_sjis.h"
#include "sample_page.h"

namespace {

using Clock = std::chrono::steady_clock;

// Built once, on the first call, and shared by all three benchmarks, so every conversion here
// works on identical bytes.
const std::string& page() {
    static const std::string p = sorvikan::bench::sampleEucJpPage();
    return p;
}

class IconvToCp932 {
public:
    // One descriptor per object, opened once and reused by every convert call, so opening it is
    // never timed.
    IconvToCp932() : m_cd(iconv_open("CP932", "EUC-JP")) {}
    ~IconvToCp932() { iconv_close(m_cd); }
    IconvToCp932(const IconvToCp932&) = delete;
    IconvToCp932& operator=(const IconvToCp932&) = delete;
    void convert(const std::string& in, std::string& out) {
        // The all-null call resets the descriptor's conversion state, so each page starts from the
        // initial state.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // The output gets as many bytes as the input, and iconv writes at most dstLeft of them.
        out.resize(in.size());
        // iconv takes char** for its input, although it only reads through it.
        char* src = const_cast<char*>(in.data());
        char* dst = out.data();
        std::size_t srcLeft = in.size(), dstLeft = out.size();
        iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        // Trims to what iconv wrote: 1,000 bytes given and 40 left over leaves 960.
        out.resize(out.size() - dstLeft);
    }

private:
    iconv_t m_cd;
};

void EucToSjis(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        sorvikan::net::EucToSjis(page(), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is counted in input bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
    state.counters["page_bytes"] = static_cast<double>(page().size());
}
BENCHMARK(EucToSjis);

void IconvBaseline(benchmark::State& state) {
    IconvToCp932 iconv;
    std::string out;
    for (auto _ : state) {
        iconv.convert(page(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}
BENCHMARK(IconvBaseline);

// Both in every iteration, so that the ratio compares them under the same conditions.
void EucToSjisAgainstIconv(benchmark::State& state) {
    IconvToCp932 iconv;
    std::string ours, theirs;
    // Each side's time is summed separately over all iterations, for the ratio at the end.
    Clock::duration oursTime{}, iconvTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        sorvikan::net::EucToSjis(page(), ours);
        benchmark::DoNotOptimize(ours.data());
        auto t1 = Clock::now();
        iconv.convert(page(), theirs);
        benchmark::DoNotOptimize(theirs.data());
        auto t2 = Clock::now();
        oursTime += t1 - t0;
        iconvTime += t2 - t1;
    }
    // iconv leaves the page's own declaration alone.
    for (auto k = theirs.find("charset=euc-jp"); k != std::string::npos;
         k = theirs.find("charset=euc-jp"))
        theirs.replace(k, 14, "charset=x-sjis");
    // Compared only after the charset rewrite; on a mismatch the run is marked as an error, but
    // the counters below are still set.
    if (ours != theirs) state.SkipWithError("the conversions differ");
    // Above 1 means ours is faster: iconv at 30 ms in total and ours at 10 ms gives 3.
    state.counters["iconv_time_ratio"] =
        std::chrono::duration<double>(iconvTime) / std::chrono::duration<double>(oursTime);
}
BENCHMARK(EucToSjisAgainstIconv);

}  // namespace
