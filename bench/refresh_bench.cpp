// Refreshing 1,000 auctions of a list from the stand-in site over loopback through the
// document's own operations and the communication scheduler: auctions per second and the
// process's peak memory, beside ten bare libcurl threads fetching the same item pages in the
// same run ("vs_bare_curl"). "AddWithPictures" is the first fetch of a new list (item pages,
// then pictures and sellers); "Refresh" the refresh of a list that has its pictures.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bidding/document_jobs.h"
#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/site_addresses.h"
#include "core/velto_doc.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/queue_dispatcher.h"
#include "net/session_client_factory.h"
#include "qtimage/qt_image_codec.h"
#include "sim/demo_catalogue.h"
#include "sim/page_families.h"
#include "sim/site_server.h"

namespace {

using namespace sorvikan;
using Clock = std::chrono::steady_clock;

constexpr int kAuctions = 1000;

// The demo catalogue's running auctions, copied until there are a thousand.
sim::SiteData thousandAuctions() {
    sim::SiteData demo = sim::demoCatalogue(sim::SiteClock().now(), {});
    sim::SiteData data = demo;
    data.auctions.clear();
    std::vector<const sim::Auction*> running;
    for (const auto& [id, a] : demo.auctions)
        if (!a.deleted && !a.closedEarly) running.push_back(&a);
    for (int i = 0; i < kAuctions; ++i) {
        sim::Auction a = *running[static_cast<std::size_t>(i) % running.size()];
        a.id = "b" + std::to_string(2000000000 + i);
        a.endTime += static_cast<sim::WallMicros>(i) * sim::kMicrosPerSecond;
        for (std::string& picture : a.pictures)
            if (picture.starts_with("/i/"))
                picture = "/i/" + a.id + picture.substr(picture.find('_'));
        data.auctions[a.id] = std::move(a);
    }
    return data;
}

class Site {
public:
    Site() : m_server(core::SiteConfig{}) {
        m_server.setCatalogue(thousandAuctions());
        sim::registerPageFamilies(m_server);
        m_server.start("127.0.0.1", 0);
    }
    ~Site() { m_server.stop(); }
    int port() const { return m_server.port(); }
    const core::SiteConfig& site() const { return m_server.site(); }

private:
    sim::SiteServer m_server;
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

double bareSeconds(const Site& site, const std::vector<std::string>& urls) {
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::string route = "::127.0.0.1:" + std::to_string(site.port());
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&] {
            curl_slist* connectTo = curl_slist_append(nullptr, route.c_str());
            for (std::size_t i; (i = next.fetch_add(1)) < urls.size();) {
                CURL* easy = curl_easy_init();
                curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
                curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
                curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
                curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
                if (curl_easy_perform(easy) != CURLE_OK) ++failures;
                curl_easy_cleanup(easy);
            }
            curl_slist_free_all(connectTo);
        });
    }
    for (auto& t : threads) t.join();
    return failures ? -1 : std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void RefreshThousand(benchmark::State& state) {
    const bool firstFetch = state.range(0) == 0;
    Site site;
    core::SiteConfig config = site.site();
    config.connectTo = core::HostPort{"127.0.0.1", site.port()};
    net::SessionOptions options;
    options.route = net::siteRoute(config);
    options.route.hosts.push_back(std::string(sim::SiteServer::kOutsidePictureHost));
    net::CookieJar jar;
    net::InternetSession session(options, {}, &jar);
    core::MemorySettings settings;
    core::CVeltoDoc doc;
    net::QueueDispatcher dispatcher;
    bidding::DocumentJobs jobs(
        doc, dispatcher,
        {config, std::make_shared<net::SessionClientFactory>(session),
         std::make_shared<core::SystemClock>(), std::make_shared<qtimage::QtImageCodec>(), nullptr,
         &settings, site::PreviousSignIn{true, &jar}});
    std::vector<std::string> ids, urls;
    for (int i = 0; i < kAuctions; ++i) {
        ids.push_back("b" + std::to_string(2000000000 + i));
        urls.push_back(core::itemPageUrl(config, ids.back(), 0));
    }
    auto runAll = [&] {
        return dispatcher.runUntil([&] { return jobs.activeJobs() == 0; },
                                   std::chrono::minutes(10));
    };
    if (!firstFetch) {
        doc.AddAuctions(ids);
        if (!runAll()) return state.SkipWithError("the first fetch did not end");
    }
    double scheduled = 0, bare = 0;
    for (auto _ : state) {
        bare = bareSeconds(site, urls);
        auto start = Clock::now();
        if (firstFetch) {
            doc.AddAuctions(ids);
        } else {
            std::vector<core::AucItem*> items(doc.auctions().begin(), doc.auctions().end());
            doc.RefreshAuctions(items, false);
        }
        if (!runAll()) return state.SkipWithError("jobs did not end");
        scheduled = std::chrono::duration<double>(Clock::now() - start).count();
    }
    int failed = 0, pictures = 0;
    for (const core::AucItem* item : doc.auctions()) {
        if (item->AucItemValue != core::JobStatus::Done) ++failed;
        if (item->hasThumbnail()) ++pictures;
    }
    if (failed || bare <= 0) return state.SkipWithError("some auctions failed");
    state.counters["auctions_per_s"] = kAuctions / scheduled;
    state.counters["bare_pages_per_s"] = kAuctions / bare;
    state.counters["vs_bare_curl"] = bare / scheduled;
    state.counters["pictures"] = pictures;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

}  // namespace

BENCHMARK(RefreshThousand)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("refresh")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
