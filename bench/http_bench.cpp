// Pages per second of the program's HTTP client beside a bare libcurl loop fetching the same
// 100 KB pages from the same loopback server in the same run; "vs_bare_curl" is the client's
// speed as a share of the bare loop's (target: at least 0.8).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "loopback_page_server.h"
#include "net/cookie_jar.h"
#include "net/http_client.h"
#include "net/internet_session.h"

namespace {

using namespace sorvikan::net;

constexpr int kPages = 16;
constexpr std::size_t kPageSize = 100 * 1024;

class PageServer : public LoopbackPageServer {
public:
    PageServer() : LoopbackPageServer(kPageSize) {}
    std::string object(int i) const { return "/page/" + std::to_string(i % kPages); }
    std::string url(int i) const { return LoopbackPageServer::url(object(i)); }
};

PageServer& server() {
    static PageServer s;
    return s;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The baseline: libcurl's easy interface with nothing around it.
class BareFetcher {
public:
    explicit BareFetcher(bool fresh) : m_fresh(fresh), m_easy(curl_easy_init()) {}
    ~BareFetcher() { curl_easy_cleanup(m_easy); }
    BareFetcher(const BareFetcher&) = delete;
    BareFetcher& operator=(const BareFetcher&) = delete;

    bool fetch(const std::string& url) {
        if (m_fresh) {
            curl_easy_cleanup(m_easy);
            m_easy = curl_easy_init();
        }
        std::string body;
        curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &body);
        bool ok = curl_easy_perform(m_easy) == CURLE_OK && body.size() == kPageSize;
        benchmark::DoNotOptimize(body.data());
        return ok;
    }

private:
    bool m_fresh;
    CURL* m_easy;
};

// The program's client in a logged-in session: the cookie jar is asked on every request.
class ClientFetcher {
public:
    explicit ClientFetcher(bool fresh)
        : m_fresh(fresh),
          m_session(SessionOptions{}, {}, &m_jar),
          m_client(std::make_unique<HttpClient>(m_session, "user")) {}

    bool fetch(int port, const std::string& object) {
        // A new client per page is a new job per page.
        if (m_fresh) m_client = std::make_unique<HttpClient>(m_session, "user");
        bool ok = m_client->get("127.0.0.1", object, port) && m_client->body().size() == kPageSize;
        std::string body;
        m_client->takeBody(body);
        benchmark::DoNotOptimize(body.data());
        return ok;
    }

private:
    bool m_fresh;
    CookieJar m_jar;
    InternetSession m_session;
    std::unique_ptr<HttpClient> m_client;
};

// Each iteration fetches one page the bare way and the next through the client, so both
// meet the same machine load; the ratio compares their accumulated times.
// Arg 0: one handle or client for every page (a job fetching page after page); 1: a new one
// per page.
void ClientVsBareCurl(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bool fresh = state.range(0) != 0;
    PageServer& s = server();
    BareFetcher bare(fresh);
    ClientFetcher client(fresh);
    Clock::duration bareTime{}, clientTime{};
    int i = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool bareOk = bare.fetch(s.url(i));
        auto t1 = Clock::now();
        bool clientOk = client.fetch(s.port(), s.object(i));
        auto t2 = Clock::now();
        ++i;
        if (!bareOk || !clientOk) {
            state.SkipWithError("a fetch failed");
            break;
        }
        bareTime += t1 - t0;
        clientTime += t2 - t1;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    double pages = static_cast<double>(state.iterations());
    if (seconds(bareTime) > 0 && seconds(clientTime) > 0) {
        state.counters["bare_pages_per_s"] = pages / seconds(bareTime);
        state.counters["client_pages_per_s"] = pages / seconds(clientTime);
        state.counters["vs_bare_curl"] = seconds(bareTime) / seconds(clientTime);
    }
}

}  // namespace

BENCHMARK(ClientVsBareCurl)->Arg(0)->Arg(1)->UseRealTime();
