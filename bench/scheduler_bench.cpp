// Pages per second of 10,000 GETs of a 100 KB page through the communication scheduler (ten
// jobs at a time on its pool of threads, each job borrowing a client of the session's pool, as
// item-information jobs run) beside ten bare libcurl threads fetching the same URLs in the same
// run. "vs_bare_curl_reuse" compares against threads that keep one handle and its connection,
// the best libcurl can do (target: at least 0.8); "vs_bare_curl_fresh" against threads that
// make a new handle per page, as every job did before clients were pooled.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_page_server.h"
#include "net/comm_scheduler.h"
#include "net/cookie_jar.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/queue_dispatcher.h"
#include "net/session_client_factory.h"
#include "net/worker_job.h"

namespace {

using namespace sorvikan::net;
using Clock = std::chrono::steady_clock;

// Each of the three runs fetches pages 0 to kPages-1 once, with at most kConcurrency in flight;
// any body not exactly kPageSize bytes fails the run.
constexpr int kPages = 10000;
constexpr int kConcurrency = 10;
constexpr std::size_t kPageSize = 100 * 1024;

// Each page number gets its own path, so every request in a run names a distinct URL on the same
// loopback server.
class PageServer : public LoopbackPageServer {
public:
    PageServer() : LoopbackPageServer(kPageSize) {}
    std::string url(int i) const { return LoopbackPageServer::url("/page/" + std::to_string(i)); }
};

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full count, since returning less makes libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Returns elapsed seconds for all pages, or -1 if any fetch failed. Threads take indices from the
// shared atomic `next`, so each page is fetched exactly once across all threads.
double bareSeconds(const PageServer& server, bool freshHandles) {
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kConcurrency; ++t) {
        threads.emplace_back([&] {
            CURL* easy = curl_easy_init();
            for (int i; (i = next.fetch_add(1)) < kPages;) {
                // A new handle per page drops whatever connection the old one held; otherwise each
                // thread keeps one handle for all its pages.
                if (freshHandles) {
                    curl_easy_cleanup(easy);
                    easy = curl_easy_init();
                }
                std::string body;
                std::string url = server.url(i);
                curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                // Keeps libcurl from using signals, which it requires when handles run on several
                // threads.
                curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
                curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
                if (curl_easy_perform(easy) != CURLE_OK || body.size() != kPageSize) ++failures;
            }
            curl_easy_cleanup(easy);
        });
    }
    for (auto& t : threads) t.join();
    if (failures) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One GET on the client the job is handed; a failed fetch or wrong-sized body marks the job failed
// through setError.
class PageJob : public WorkerJob {
public:
    PageJob(ConnectionInfo connection, std::string url)
        : WorkerJob(JobKind::AucItem, std::move(connection), url), m_url(std::move(url)) {}

protected:
    bool Run() override {
        if (!client()->getUrl(m_url) || client()->body().size() != kPageSize) {
            setError("fetch failed");
            return false;
        }
        std::string body;
        // The body is taken out of the client and passed to DoNotOptimize so that step counts and
        // cannot be dropped by the compiler.
        client()->takeBody(body);
        benchmark::DoNotOptimize(body.data());
        return true;
    }

private:
    std::string m_url;
};

struct CountingHandler : JobEndHandler {
    int ended = 0;
    int failed = 0;
    void onJobEnded(JobEnd, WorkerJob& job) override {
        ++ended;
        if (job.failed()) ++failed;
    }
};

// All jobs share one ConnectionInfo whose factory lends clients from the session's pool. Timing
// covers submitting every job and driving the dispatcher until all have ended, capped at ten
// minutes; -1 if any did not end or failed.
double schedulerSeconds(const PageServer& server) {
    CookieJar jar;
    InternetSession session(SessionOptions{}, {}, &jar);
    ConnectionInfo connection{std::make_shared<SessionClientFactory>(session), "user", nullptr};
    QueueDispatcher dispatcher;
    CountingHandler handler;
    CommScheduler scheduler(dispatcher, handler, kConcurrency);
    auto start = Clock::now();
    for (int i = 0; i < kPages; ++i)
        scheduler.Submit(std::make_unique<PageJob>(connection, server.url(i)));
    dispatcher.runUntil([&] { return handler.ended == kPages; }, std::chrono::minutes(10));
    if (handler.ended != kPages || handler.failed) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void SchedulerVsBareCurl(benchmark::State& state) {
    // Static, so every repetition fetches from the same listener.
    static PageServer server;
    double scheduled = 0, fresh = 0, reuse = 0;
    for (auto _ : state) {
        fresh = bareSeconds(server, true);
        scheduled = schedulerSeconds(server);
        reuse = bareSeconds(server, false);
        // Each helper returns -1 on failure, so a non-positive time skips the whole benchmark.
        if (fresh <= 0 || scheduled <= 0 || reuse <= 0) {
            state.SkipWithError("a fetch failed");
            return;
        }
    }
    state.counters["scheduler_pages_per_s"] = kPages / scheduled;
    state.counters["bare_fresh_pages_per_s"] = kPages / fresh;
    state.counters["bare_reuse_pages_per_s"] = kPages / reuse;
    // Ratios are bare time over scheduler time, so above 1 means the scheduler was faster: reuse 4
    // s against scheduled 5 s gives 0.8.
    state.counters["vs_bare_curl_fresh"] = fresh / scheduled;
    state.counters["vs_bare_curl_reuse"] = reuse / scheduled;
}

}  // namespace

BENCHMARK(SchedulerVsBareCurl)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
