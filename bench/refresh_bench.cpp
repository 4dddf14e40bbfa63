// Refreshing 10,000 auctions of a list from the stand-in site over loopback through the
// document's own operations and the communication scheduler: auctions per second and the
// process's peak memory, beside the curl program fetching the same item pages in the same run,
// ten at a time over kept connections (`curl --parallel --parallel-max 10`, "vs_curl"; target
// for "refresh=1": at least 0.7). Without the curl program, libcurl's multi interface with ten
// transfers at once stands in for it ("reference_is_curl_program" says which ran).
// "refresh=0" is the first fetch of a new list (item pages, then pictures and sellers);
// "refresh=1" the refresh of a list that has its pictures, which asks the page servers the
// auctions were last seen on, as curl is asked. Each side runs three times, taking turns, and
// the best run of each counts.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr int kAuctions = 10000;
constexpr int kParallel = 10;
constexpr int kRounds = 3;

// The demo catalogue's running auctions, copied until there are enough.
sim::SiteData manyAuctions() {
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
        m_server.setCatalogue(manyAuctions());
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

bool curlProgramInstalled() {
    return std::system("curl --version >/dev/null 2>&1") == 0;
}

// `curl --parallel --parallel-max 10` over the addresses, every body to /dev/null.
double curlProgramSeconds(const Site& site, const std::vector<std::string>& urls) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("refresh_bench_" + std::to_string(::getpid()) + ".curlrc");
    {
        std::ofstream out(config);
        for (const std::string& url : urls) out << "url = \"" << url << "\"\noutput = /dev/null\n";
    }
    const std::string route = "::127.0.0.1:" + std::to_string(site.port());
    const std::string max = std::to_string(kParallel);
    const std::string configPath = config.string();
    std::vector<const char*> argv = {"curl",       "--silent",         "--fail",
                                     "--location", "--parallel",       "--parallel-max",
                                     max.c_str(),  "--connect-to",     route.c_str(),
                                     "--config",   configPath.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = -1;
    // Its progress meter (drawn even with --silent in parallel mode on some versions) goes to
    // /dev/null with the rest of its output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid, "curl", &quiet, nullptr, const_cast<char* const*>(argv.data()),
                       environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid)
        status = -1;
    posix_spawn_file_actions_destroy(&quiet);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove(config);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The same with libcurl's multi interface: ten transfers at once, connections kept.
double curlMultiSeconds(const Site& site, const std::vector<std::string>& urls) {
    const std::string route = "::127.0.0.1:" + std::to_string(site.port());
    curl_slist* connectTo = curl_slist_append(nullptr, route.c_str());
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kParallel));
    std::size_t next = 0;
    int failures = 0;
    auto add = [&] {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, urls[next++].c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        curl_multi_add_handle(multi, easy);
    };
    const auto start = Clock::now();
    while (next < urls.size() && next < static_cast<std::size_t>(kParallel)) add();
    for (int running = 1; running > 0 || next < urls.size();) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            if (msg->data.result != CURLE_OK) ++failures;
            curl_multi_remove_handle(multi, msg->easy_handle);
            curl_easy_cleanup(msg->easy_handle);
            if (next < urls.size()) {
                add();
                running = 1;
            }
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_multi_cleanup(multi);
    curl_slist_free_all(connectTo);
    return failures ? -1 : seconds;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void RefreshList(benchmark::State& state) {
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
    std::vector<std::string> ids;
    for (int i = 0; i < kAuctions; ++i) ids.push_back("b" + std::to_string(2000000000 + i));
    auto runAll = [&] {
        return dispatcher.runUntil([&] { return jobs.activeJobs() == 0; },
                                   std::chrono::minutes(10));
    };
    if (!firstFetch) {
        doc.AddAuctions(ids);
        if (!runAll()) return state.SkipWithError("the first fetch did not end");
    }
    // The pages the program asks for: the plain item host (and its redirection) for a new
    // list, the page server each auction was last seen on for a refresh.
    std::vector<std::string> urls;
    for (const std::string& id : ids) {
        const core::AucItem* item = doc.auctions().find(id);
        urls.push_back(core::itemPageUrl(config, id, item ? item->ServerNumber : 0));
    }
    const bool curlProgram = curlProgramInstalled();
    double scheduled = 0, bare = 0;
    // On a shared machine one run of either side can fall into a busy moment: the two take
    // turns, and the best run of each is compared. A first fetch can only happen once.
    const int rounds = firstFetch ? 1 : kRounds;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const double reference =
                curlProgram ? curlProgramSeconds(site, urls) : curlMultiSeconds(site, urls);
            if (reference <= 0) return state.SkipWithError("the reference fetch failed");
            bare = round == 0 ? reference : std::min(bare, reference);
            auto start = Clock::now();
            if (firstFetch) {
                doc.AddAuctions(ids);
            } else {
                std::vector<core::AucItem*> items(doc.auctions().begin(), doc.auctions().end());
                doc.RefreshAuctions(items, false);
            }
            if (!runAll()) return state.SkipWithError("jobs did not end");
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            scheduled = round == 0 ? took : std::min(scheduled, took);
        }
    }
    int failed = 0, pictures = 0;
    for (const core::AucItem* item : doc.auctions()) {
        if (item->AucItemValue != core::JobStatus::Done) ++failed;
        if (item->hasThumbnail()) ++pictures;
    }
    if (failed || bare <= 0) return state.SkipWithError("some auctions failed");
    state.counters["auctions_per_s"] = kAuctions / scheduled;
    state.counters["curl_pages_per_s"] = kAuctions / bare;
    state.counters["vs_curl"] = bare / scheduled;
    state.counters["reference_is_curl_program"] = curlProgram ? 1 : 0;
    state.counters["pictures"] = pictures;
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

}  // namespace

BENCHMARK(RefreshList)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("refresh")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
