// Snipe accuracy: how close to its reserved second each bid reaches the stand-in site on
// loopback when `sorvikan-cli run` fires reservations unattended. The site records every
// request's arrival (wall clock, µs); for each bid this reports the offset of the first
// request (the bid form; negative: bids start ahead and hold their final request) and of the
// final POST (the confirmation) from the due second, as p50 / p99 / max and |offset| p50 / p99
// in milliseconds, for three sets in one run:
//   single: 20 reservations, each alone in its second;
//   together: 100 reservations due in the same second;
//   spread: 100 reservations spread over fifty seconds (two a second).
// Every final POST must arrive inside its window, a few ms early at most ("final_early_10ms"
// counts those more than 10 ms before their second, "after_end" those after the end), and none
// may be lost ("lost" counts them).
// The baseline is the clock itself: "sleep_wake_ms" is how late a thread sleeping until a
// second boundary wakes on this machine in the same run.
// Three networks: plain loopback (all three sets); the stand-in answering with a 40 ms round
// trip, a new connection costing one more ("latency40", single and together); and the same over
// https, where the bid forms post ("latency40_tls"). Takes about four minutes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/cli_app.h"
#include "sim/demo_catalogue.h"
#include "sim/page_families.h"
#include "sim/site_server.h"
#include "sim/test_certificates.h"

namespace {

using namespace sorvikan;
namespace fs = std::filesystem;
using SysClock = std::chrono::system_clock;

constexpr int kSingles = 20;
constexpr int kTogether = 100;
constexpr int kSpread = 100;
constexpr const char* kPassword = "bench-password";

struct Reservation {
    std::string id;
    std::string set;
    sim::WallMicros due = 0;  // the reserved second, µs since the epoch
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

int cli(const fs::path& config, std::vector<std::string> args, std::string* out = nullptr,
        const std::string& input = "") {
    args.insert(args.begin(), {"--config", config.string()});
    std::istringstream in(input);
    std::ostringstream o, e;
    int status = cli::runCli(args, in, o, e);
    if (out) *out = o.str() + e.str();
    return status;
}

double sleepWakeLatenessMs() {
    std::vector<double> late;
    for (int i = 0; i < 5; ++i) {
        auto target = std::chrono::ceil<std::chrono::seconds>(SysClock::now());
        std::this_thread::sleep_until(target);
        late.push_back(std::chrono::duration<double, std::milli>(SysClock::now() - target).count());
    }
    return percentile(late, 0.5);
}

struct Network {
    int latencyMs = 0;
    bool tls = false;
    bool spread = true;  // also the set spread over fifty seconds
};

void SnipeAccuracy(benchmark::State& state, Network network) {
    double wake = sleepWakeLatenessMs();
    sim::WallMicros now = sim::SiteClock().now();
    sim::SiteData data = sim::demoCatalogue(now, {{sim::kDemoUser1, kPassword}});
    const sim::Auction templ = data.auctions.begin()->second;

    // Every auction ends on the same whole minute (the site writes minutes), at least 100 s ahead.
    const sim::WallMicros minute = 60 * sim::kMicrosPerSecond;
    const sim::WallMicros end = ((now + 100 * sim::kMicrosPerSecond) / minute + 1) * minute;
    const sim::WallMicros first = (now / sim::kMicrosPerSecond + 20) * sim::kMicrosPerSecond;
    std::vector<Reservation> reservations;
    auto add = [&](const std::string& set, sim::WallMicros due) {
        sim::Auction a = templ;
        a.id = "k" + std::to_string(3000000000LL + static_cast<long long>(reservations.size()));
        a.endTime = end;
        a.deleted = a.closedEarly = false;
        a.currentPrice = a.startPrice = 1000;
        a.bidCount = 0;
        a.highestBidder.clear();
        a.maxBids.clear();
        a.reservePrice = a.buyNowPrice = 0;
        a.serverNumber = 0;
        data.auctions[a.id] = a;
        reservations.push_back({a.id, set, due});
    };
    for (int i = 0; i < kTogether; ++i) add("together", first);
    for (int i = 0; i < kSingles; ++i) add("single", first + (2 + i) * sim::kMicrosPerSecond);
    if (network.spread)
        for (int i = 0; i < kSpread; ++i)
            add("spread", first + (25 + i / 2) * sim::kMicrosPerSecond);

    std::string pattern = (fs::temp_directory_path() / "snipe_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
    fs::path dir = pattern;

    const core::SiteConfig site;
    sim::SiteServer server{site};
    server.setCatalogue(data);
    sim::registerPageFamilies(server);
    server.setLatency(std::chrono::milliseconds(network.latencyMs));
    if (!server.start("127.0.0.1", 0)) return state.SkipWithError("the stand-in did not start");
    sim::TestCertificates certificates;
    std::string error;
    if (network.tls && (!sim::writeTestCertificates(dir, sim::standInHostNames(site.siteDomain),
                                                    certificates, error) ||
                        !server.startTls(0, certificates.certificate, certificates.key, &error)))
        return state.SkipWithError(("https: " + error).c_str());

    fs::path config = dir / "settings.ini";
    {
        std::ofstream settings(config);
        settings << "[Site]\nConnectTo=127.0.0.1:" << server.port() << "\n";
        if (network.tls)
            settings << "SecureConnectTo=127.0.0.1:" << server.tlsPort()
                     << "\nCaFile=" << certificates.authority.string() << "\n";
        settings << "[Option]\nSecretKeyFolder=" << (dir / "keys").string() << "\n";
    }
    std::string list = (dir / "list.qvl").string();
    std::string out;
    cli(config, {"new", list, "--user", sim::kDemoUser1, "--password-stdin"}, &out,
        std::string(kPassword) + "\n");
    std::vector<std::string> add_args{"add", list};
    for (const auto& r : reservations) add_args.push_back(r.id);
    add_args.push_back("--fetch");
    if (cli(config, add_args, &out) != 0)
        return state.SkipWithError(("add failed: " + out).c_str());
    for (const auto& r : reservations) {
        long long seconds = (end - r.due) / sim::kMicrosPerSecond;
        if (cli(config,
                {"reserve", list, r.id, "--amount", "50000", "--seconds", std::to_string(seconds)},
                &out) != 0)
            return state.SkipWithError(("reserve failed: " + out).c_str());
    }

    for (auto _ : state) {
        if (cli(config, {"run", list, "--until-done", "--no-refresh"}, &out) != 0)
            return state.SkipWithError(("run failed: " + out).c_str());
    }

    // First request and final POST of each auction, as the site saw them.
    std::map<std::string, std::pair<sim::WallMicros, sim::WallMicros>> arrivals;
    server.state().access([&](sim::SiteData& d) {
        for (const sim::RecordedBid& b : d.bids) {
            auto& [firstSeen, placed] = arrivals[b.auctionId];
            if (b.stage == "preview" && (firstSeen == 0 || b.arrivalWall < firstSeen))
                firstSeen = b.arrivalWall;
            if (b.stage == "place" && b.accepted) placed = b.arrivalWall;
        }
    });
    server.stop();
    fs::remove_all(dir);

    int lost = 0, early = 0, late = 0;
    for (const std::string set : {"single", "together", "spread"}) {
        if (set == "spread" && !network.spread) continue;
        std::vector<double> firstMs, finalMs;
        for (const Reservation& r : reservations) {
            if (r.set != set) continue;
            auto it = arrivals.find(r.id);
            if (it == arrivals.end() || it->second.second == 0) {
                ++lost;
                continue;
            }
            if (it->second.second < r.due - 10'000) ++early;
            if (it->second.second >= end) ++late;
            firstMs.push_back(static_cast<double>(it->second.first - r.due) / 1000.0);
            finalMs.push_back(static_cast<double>(it->second.second - r.due) / 1000.0);
        }
        state.counters[set + "_first_p50_ms"] = percentile(firstMs, 0.5);
        state.counters[set + "_final_p50_ms"] = percentile(finalMs, 0.5);
        state.counters[set + "_final_p99_ms"] = percentile(finalMs, 0.99);
        state.counters[set + "_final_max_ms"] = percentile(finalMs, 1.0);
        // How far from the due second the final POST lands, whichever side.
        std::vector<double> offMs;
        for (double ms : finalMs) offMs.push_back(std::abs(ms));
        state.counters[set + "_final_abs_p50_ms"] = percentile(offMs, 0.5);
        state.counters[set + "_final_abs_p99_ms"] = percentile(offMs, 0.99);
    }
    state.counters["latency_ms"] = network.latencyMs;
    state.counters["connections"] = static_cast<double>(server.connectionsAccepted());
    state.counters["lost"] = lost;
    state.counters["final_early_10ms"] = early;
    state.counters["after_end"] = late;
    state.counters["sleep_wake_ms"] = wake;
}

}  // namespace

BENCHMARK_CAPTURE(SnipeAccuracy, plain, Network{})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SnipeAccuracy, latency40, Network{40, false, false})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SnipeAccuracy, latency40_tls, Network{40, true, false})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
