// Reading a 20-page search result from the stand-in site over loopback with the search-result
// job (fetch, conversion, reading, next links), in pages per second, beside bare libcurl
// fetching the same 20 pages one after another on one handle in the same run
// ("vs_bare_curl": our rate over curl's).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "sim/page_families.h"
#include "sim/site_server.h"
#include "site/search_result_job.h"

namespace {

using namespace sorvikan;
using Clock = std::chrono::steady_clock;

// 20 pages of 20 entries each, so the catalogue and the expected list hold 400 auctions.
constexpr int kPages = 20;
constexpr int kPerPage = 20;

// One seller and 400 camera auctions, each with its own id, title, price, end time and one picture
// path.
sim::SiteData catalogue() {
    sim::SiteData data;
    data.sellers["bench_shop"] = sim::Seller{"bench_shop", 10, 10, 0};
    const sim::WallMicros now = sim::SiteClock().now();
    for (int i = 0; i < kPages * kPerPage; ++i) {
        sim::Auction a;
        a.id = "b" + std::to_string(3000000000LL + i);
        a.sellerId = "bench_shop";
        a.title = "ベンチマーク用 デジタルカメラ 本体 No." + std::to_string(i);
        a.category1 = "camera";
        a.startPrice = a.currentPrice = 1000 + i;
        // A minute apart, starting an hour out: i = 0 ends at now + 3,600 s, and i = 399 at now +
        // 459 minutes.
        a.endTime = now + (i + 60) * 60 * sim::kMicrosPerSecond;
        a.serverNumber = i % 4;
        a.pictures = {"/i/" + a.id + "_80x60.jpg"};
        data.auctions[a.id] = std::move(a);
    }
    return data;
}

// Returning the full size tells libcurl that every byte was taken, while the bodies are dropped.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

double bareSeconds(int port, const std::vector<std::string>& urls) {
    // The host and port before the target are empty, so every request goes to this loopback port
    // whatever host the URL names.
    const std::string route = "::127.0.0.1:" + std::to_string(port);
    curl_slist* connectTo = curl_slist_append(nullptr, route.c_str());
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    bool ok = true;
    // Only the fetches are timed; the handle and its options are set up beforehand.
    auto start = Clock::now();
    for (const std::string& url : urls) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // After the first failure, the short-circuit skips the remaining fetches.
        ok = ok && curl_easy_perform(easy) == CURLE_OK;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(easy);
    curl_slist_free_all(connectTo);
    // -1 marks a failure, which the caller checks as b < 0.
    return ok ? seconds : -1;
}

void ListingPages(benchmark::State& state) {
    sim::SiteServer server{core::SiteConfig{}};
    server.setCatalogue(catalogue());
    sim::registerPageFamilies(server);
    if (!server.start("127.0.0.1", 0))
        return state.SkipWithError("the stand-in site did not start");

    core::SiteConfig config = server.site();
    // Points the connection at the loopback server, so that the site's host names reach it.
    config.connectTo = core::HostPort{"127.0.0.1", server.port()};
    net::SessionOptions options;
    options.route = net::siteRoute(config);
    net::CookieJar jar;
    net::InternetSession session(options, {}, &jar);
    const net::ConnectionInfo connection{std::make_shared<net::SessionClientFactory>(session), "",
                                         nullptr};
    // The job gets only the first page's query and follows the next links itself; the bare list
    // names every page by its offset: p = 0 gives b=1, p = 1 gives b=21, p = 19 gives b=381.
    const std::string base =
        "http://" + server.searchHost() + "/jp/search?n=" + std::to_string(kPerPage);
    std::vector<std::string> urls;
    for (int p = 0; p < kPages; ++p)
        urls.push_back("http://" + server.searchHost() + "/jp/search?b=" +
                       std::to_string(1 + p * kPerPage) + "&n=" + std::to_string(kPerPage));

    double ours = 0, bare = 0;
    int pages = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        const double b = bareSeconds(server.port(), urls);
        if (b < 0) return state.SkipWithError("bare libcurl failed");
        bare += b;
        auto start = Clock::now();
        // A new job in every iteration, built inside the timed span, so its construction counts
        // toward our time.
        site::SearchResultJob job(connection, config, {base}, 0);
        job.Start();
        job.Wait();
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        if (job.failed()) return state.SkipWithError("the job failed");
        // Only the last iteration's counts are kept, and they are checked after the loop.
        pages = job.pagesRead();
        entries = job.entries().size();
    }
    server.stop();
    if (pages != kPages || entries != static_cast<std::size_t>(kPages * kPerPage))
        return state.SkipWithError("the job read a different list");
    const auto n = static_cast<double>(state.iterations());
    // For example, 10 iterations taking 2 s in all give 200 pages in 2 s, or 100 pages per second.
    state.counters["pages_per_s"] = kPages * n / ours;
    state.counters["bare_pages_per_s"] = kPages * n / bare;
    // Above 1 means the job reads pages faster than bare libcurl fetches them.
    state.counters["vs_bare_curl"] = bare / ours;
}

}  // namespace

// A fixed 10 iterations, reported in wall-clock time.
BENCHMARK(ListingPages)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
