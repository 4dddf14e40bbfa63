/*
 * Tests `HttpClient` against a `LoopbackServer` whose handlers `SetUp` registers before starting
 * it. The tests cover which redirections are followed, the hop limit, how the fetch helpers judge
 * the status, EUC page conversion, transport failures and timeouts, cancelling, routing by host,
 * connection reuse, stray line breaks in requests, and per-user cookies. `Gate` holds a streamed
 * response until the test releases it, and `GateReleaser` releases it on every exit from a test so
 * a server thread is never left waiting. `makeSession` replaces only the timeouts a test left at
 * their defaults.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/site_config.h"
#include "core/text_table.h"
#include "loopback_server.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/page_fetch.h"

namespace sorvikan::net {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Copies the table text so it compares directly with `errorText()`.
std::string textOf(core::TextId id) {
    return std::string(core::text(id));
}

// Holds a slow response back until the test lets it go (on every path out of the test).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Set by the server thread once the first chunk is out; `waitStarted` waits on it.
    bool started = false;
    // Set by the test, or by `GateReleaser`, to let a held response finish.
    bool released = false;

    void markStarted() {
        std::lock_guard lock(mutex);
        started = true;
        cv.notify_all();
    }
    void waitStarted() {
        std::unique_lock lock(mutex);
        // Waits at most 10 s and ignores whether `started` came true, so a server that never
        // starts leads to a failed expectation instead of a hang.
        cv.wait_for(lock, 10s, [&] { return started; });
    }
    // True once released; waits at most `for`.
    bool waitReleased(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        // `wait_for` with a predicate returns the predicate's value, so this is false after
        // `limit` elapses without a release.
        return cv.wait_for(lock, limit, [&] { return released; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        cv.notify_all();
    }
};

struct GateReleaser {
    Gate& gate;
    // Releasing in the destructor unblocks /slow and ends /trickle even when an ASSERT leaves the
    // test early, so the server can shut down.
    ~GateReleaser() { gate.release(); }
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = site.server;
        // Echoes `req.target`, so the final body shows the path and query the client really
        // requested.
        s.Get("/target", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("target " + req.target, "text/plain");
        });
        // The Location is a full absolute address built from the loopback port.
        s.Get("/abs302", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(site.url("/target"), 302);
        });
        s.Post("/post302", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(site.url("/target"), 302);
        });
        s.Get("/dir/rel302", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            // A Location with surrounding spaces that is relative to /dir/; the expected
            // /target?x=1 shows it is trimmed and then resolved.
            res.set_header("Location", "  ../target?x=1 ");
        });
        // 301 and 303 carry bodies because the client returns them as the answer instead of
        // following them.
        s.Get("/moved301", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/target", 301);
            res.set_content("moved", "text/plain");
        });
        s.Get("/see303", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/target", 303);
            res.set_content("see other", "text/plain");
        });
        s.Get("/bad302", [](const httplib::Request&, httplib::Response& res) {
            // A redirection to an unusable scheme, which must fail rather than be followed.
            res.set_redirect("javascript:alert(1)", 302);
        });
        // A 302 with no Location header at all.
        s.Get("/noloc302",
              [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
        s.Get("/meta-tight", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><meta http-equiv=\"refresh\" content=\"0;url=" +
                                site.url("/target") + "\"></head><body>wait</body></html>",
                            "text/html");
        });
        s.Get("/meta-spaced", [](const httplib::Request&, httplib::Response& res) {
            // Spaces around the delay and the semicolon, plus an &amp; that must reach the server
            // as a plain &.
            res.set_content(
                "<HTML><HEAD><meta name=\"x\"><meta http-equiv=\"refresh\" "
                "content=\" 0 ; url=/target?m=1&amp;k=2\"></HEAD></HTML>",
                "text/html");
        });
        // A refresh without a URL reloads the same page and is not followed.
        s.Get("/meta-reload", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><head><meta http-equiv=\"refresh\" content=\"30\"></head></html>",
                "text/html");
        });
        // A page that keeps itself current by refreshing after a while, and one that sends the
        // reader on only after a pause: both are the answer, not a redirection.
        s.Get("/meta-self-later", [this](const httplib::Request&, httplib::Response& res) {
            // Counted to prove that a refresh pointing back to this same page is requested only
            // once.
            ++selfHits;
            res.set_content("<html><head><meta http-equiv=\"refresh\" content=\"300;url=" +
                                site.url("/meta-self-later") + "\"></head><body>live</body></html>",
                            "text/html");
        });
        s.Get("/meta-later", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><head><meta http-equiv=\"refresh\" "
                "content=\"5;url=/target\"></head><body>soon</body></html>",
                "text/html");
        });
        // A zero-delay refresh back to itself; the expected count of 2 across both self pages
        // shows it is not followed.
        s.Get("/meta-self-now", [this](const httplib::Request&, httplib::Response& res) {
            ++selfHits;
            res.set_content(
                "<html><head><meta http-equiv=\"refresh\" "
                "content=\"0;url=/meta-self-now\"></head><body>now</body></html>",
                "text/html");
        });
        // Each request with n > 0 redirects to n − 1, so n = 10 takes 11 requests in all.
        s.Get("/chain", [this](const httplib::Request& req, httplib::Response& res) {
            ++chainHits;
            int n = std::stoi(req.get_param_value("n"));
            if (n > 0)
                res.set_redirect("/chain?n=" + std::to_string(n - 1), 302);
            else
                res.set_content("end", "text/plain");
        });
        // The status code comes from the query, so one handler serves every code for GET and POST.
        auto status = [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("code"));
            res.set_content("status page", "text/plain");
        };
        s.Get("/status", status);
        s.Post("/status", status);
        // Joins Host, User-Agent and Cookie with '|' so one body reveals all three.
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host") + "|" +
                                req.get_header_value("User-Agent") + "|" +
                                req.get_header_value("Cookie"),
                            "text/plain");
        });
        // Shows the X-A value and whether any X-B header arrived (1 or 0).
        s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("X-A") + "|" + std::to_string(req.has_header("X-B")),
                "text/plain");
        });
        auto eucPage = [](const httplib::Request&, httplib::Response& res) {
            // The body contains an EUC-JP character, used to check that text fetches convert it.
            res.set_content("<html><head></head><body>\xA4\xA2</body></html>", "text/html");
        };
        s.Get("/euc", eucPage);
        s.Post("/euc", eucPage);
        // A login answers with its cookie on a redirection.
        s.Get("/cookie/set", [](const httplib::Request&, httplib::Response& res) {
            // The cookie comes on the redirection, so it must be stored before /echo is requested.
            res.set_header("Set-Cookie", "sid=abc123; domain=.sorvikan.test; path=/");
            res.set_redirect("/echo", 302);
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Writes the first chunk, marks the gate as started, then holds up to 10 s before
            // finishing.
            res.set_chunked_content_provider("text/plain",
                                             [this](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset == 0) {
                                                     // "first part" is exactly 10 bytes.
                                                     sink.write("first part", 10);
                                                     gate.markStarted();
                                                     return true;
                                                 }
                                                 gate.waitReleased(10s);
                                                 sink.done();
                                                 return true;
                                             });
        });
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [this](std::size_t, httplib::DataSink& sink) {
                                                 // Writes one byte every 50 ms until released; a
                                                 // false return from `write` means the client has
                                                 // gone, which ends the provider.
                                                 if (gate.waitReleased(50ms)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write("x", 1);
                                             });
        });
        site.start();
    }

    // Each timeout is compared with a default-built `SessionOptions`, and only unchanged ones
    // become 5 s or 10 s, so a test's own shorter limits survive. An empty path means the session
    // has no dump folder.
    std::unique_ptr<InternetSession> makeSession(SessionOptions options = {},
                                                 CookieJar* jar = nullptr) {
        if (options.waitTimeout == SessionOptions{}.waitTimeout) options.waitTimeout = 5s;
        if (options.exchangeTimeout == SessionOptions{}.exchangeTimeout)
            options.exchangeTimeout = 10s;
        return std::make_unique<InternetSession>(options, std::filesystem::path(), jar);
    }

    LoopbackServer site;
    Gate gate;
    // Atomic because the handlers run on server threads while the test reads the counts.
    std::atomic<int> chainHits{0};
    std::atomic<int> selfHits{0};
};

// Only 302 and a zero-delay meta refresh that points elsewhere are followed, for POST as well as
// GET. 301 and 303 come back as their own answer with their status and body. A delayed refresh, a
// refresh without a URL, or one back to the same page is the answer itself.
TEST_F(HttpClientTest, FollowsOnly302AndMetaRefresh) {
    struct Case {
        const char* verb;
        const char* path;
        bool ok;
        int status;
        const char* finalPath;  // of the last request made
        const char* body;
    };
    const Case cases[] = {
        {"GET", "/abs302", true, 200, "/target", "target /target"},
        {"POST", "/post302", true, 200, "/target", "target /target"},
        {"GET", "/dir/rel302", true, 200, "/target?x=1", "target /target?x=1"},
        {"GET", "/moved301", true, 301, "/moved301", "moved"},
        {"GET", "/see303", true, 303, "/see303", "see other"},
        {"GET", "/meta-tight", true, 200, "/target", "target /target"},
        {"GET", "/meta-spaced", true, 200, "/target?m=1&k=2", "target /target?m=1&k=2"},
        {"GET", "/meta-reload", true, 200, "/meta-reload", nullptr},
        {"GET", "/meta-self-later", true, 200, "/meta-self-later", nullptr},
        {"GET", "/meta-later", true, 200, "/meta-later", nullptr},
        {"GET", "/meta-self-now", true, 200, "/meta-self-now", nullptr},
    };
    auto session = makeSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new client per case, so status, address and error cannot carry over between cases.
        HttpClient client(*session, "user");
        bool ok = std::string_view(c.verb) == "POST"
                      ? client.post("127.0.0.1", c.path, site.port(), "a=1")
                      : client.get("127.0.0.1", c.path, site.port());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(client.status(), c.status);
        // `finalAddress` is the address of the last request made, not the one first asked for.
        EXPECT_EQ(client.finalAddress(), site.url(c.finalPath));
        if (c.body) {
            EXPECT_EQ(client.body(), c.body);
        }
        EXPECT_FALSE(client.lastError().failed());
    }
    // Each self-refreshing page was asked once, not until the chain was cut.
    EXPECT_EQ(selfHits.load(), 2);
}

// A redirection with no usable target is reported as a Communication error with the HttpFailed
// text.
TEST_F(HttpClientTest, UnusableRedirectionFailsAsCommunicationError) {
    auto session = makeSession();
    for (const char* path : {"/bad302", "/noloc302"}) {
        SCOPED_TRACE(path);
        HttpClient client(*session, "user");
        EXPECT_FALSE(client.get("127.0.0.1", path, site.port()));
        EXPECT_EQ(client.lastError().kind, HttpErrorKind::Communication);
        EXPECT_EQ(client.errorText(), textOf(core::TextId::HttpFailed));
    }
}

TEST_F(HttpClientTest, RedirectionChainIsCutAfterTenHops) {
    auto session = makeSession();
    HttpClient tenHops(*session, "user");
    // n=10 is ten hops plus the final page: 11 requests, and success.
    EXPECT_TRUE(tenHops.get("127.0.0.1", "/chain?n=10", site.port()));
    EXPECT_EQ(tenHops.body(), "end");
    EXPECT_EQ(chainHits.load(), 11);

    chainHits = 0;
    HttpClient loop(*session, "user");
    // n=1000 stops after the same 11 requests, because the eleventh answer is still a redirection
    // and is refused.
    EXPECT_FALSE(loop.get("127.0.0.1", "/chain?n=1000", site.port()));
    EXPECT_EQ(loop.lastError().kind, HttpErrorKind::Communication);
    EXPECT_EQ(loop.errorText(), textOf(core::TextId::HttpFailed));
    EXPECT_EQ(chainHits.load(), 11);
}

// For GET, 200 and 503 count as success, while a POST succeeds only on 200. The outputs start as
// "stale" to show they are overwritten either way: bytes are cleared on failure, and the error is
// cleared on success.
TEST_F(HttpClientTest, FetchRulesJudgeTheStatus) {
    struct Case {
        bool post;
        int code;
        bool ok;
    };
    const Case cases[] = {
        {false, 200, true}, {false, 503, true}, {false, 404, false}, {false, 500, false},
        {true, 200, true},  {true, 503, false}, {true, 404, false},
    };
    auto session = makeSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.post ? " POST" : " GET"));
        HttpClient client(*session, "user");
        std::string object = "/status?code=" + std::to_string(c.code);
        std::string bytes = "stale", error = "stale";
        bool ok =
            c.post ? fetchBytesByPost(client, "127.0.0.1", object, site.port(), "a=1", bytes, error)
                   : fetchBytesByGet(client, "127.0.0.1", object, site.port(), bytes, error);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(bytes, c.ok ? "status page" : "");
        EXPECT_EQ(error, c.ok ? "" : textOf(core::TextId::CannotConnect));
    }
}

// GET returns only the converted bytes. The POST result also contains a Shift_JIS declaration, so
// only that path adds one. A failed fetch clears the page.
TEST_F(HttpClientTest, TextFetchesConvertTheSitePages) {
    auto session = makeSession();
    HttpClient client(*session, "user");
    std::string page, error;
    ASSERT_TRUE(fetchTextByGet(client, "127.0.0.1", "/euc", site.port(), page, error));
    EXPECT_EQ(page, "<html><head></head><body>\x82\xA0</body></html>");
    ASSERT_TRUE(fetchTextByPost(client, "127.0.0.1", "/euc", site.port(), "a=1", page, error));
    EXPECT_NE(page.find("charset=Shift_JIS"), std::string::npos);
    EXPECT_NE(page.find("<body>\x82\xA0</body>"), std::string::npos);
    EXPECT_FALSE(fetchTextByGet(client, "127.0.0.1", "/status?code=404", site.port(), page, error));
    EXPECT_EQ(page, "");
    EXPECT_EQ(error, textOf(core::TextId::CannotConnect));
}

TEST_F(HttpClientTest, FetchByAddressUsesTheAddressPort) {
    auto session = makeSession();
    HttpClient client(*session, "user");
    std::string bytes, error;
    // The fragment is not sent, and the port is taken from the address.
    EXPECT_TRUE(fetchBytesByAddress(client, site.url("/target?q=1#frag"), bytes, error));
    EXPECT_EQ(bytes, "target /target?q=1");

    // A non-HTTP scheme, text that is not an address, empty text and an address without a host all
    // fail the same way.
    for (const char* address : {"ftp://127.0.0.1/x", "not an address", "", "http:///nohost"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(fetchBytesByAddress(client, address, bytes, error));
        EXPECT_EQ(error, textOf(core::TextId::CannotConnect));
    }
}

TEST_F(HttpClientTest, TransportFailuresCarryTheirTexts) {
    testing::SilentServer silent;
    struct Case {
        const char* name;
        int port;
        const char* path;
        HttpErrorKind kind;
        core::TextId text;
    };
    // A refused connection fails at once. The silent server never answers within the 300 ms wait.
    // /trickle answers every 50 ms, always inside that wait, yet passes the 800 ms limit on the
    // whole exchange.
    const Case cases[] = {
        {"connection refused", testing::closedPort(), "/", HttpErrorKind::Connect,
         core::TextId::CannotConnect},
        {"no answer", silent.port(), "/", HttpErrorKind::Timeout, core::TextId::HttpTimeout},
        // Every piece arrives in time but the whole exchange takes too long.
        {"endless body", site.port(), "/trickle", HttpErrorKind::Timeout,
         core::TextId::HttpTimeout},
    };
    // Releases the gate on the way out, so /trickle stops writing even if the loop fails early.
    GateReleaser releaser{gate};
    SessionOptions options;
    options.waitTimeout = 300ms;
    options.exchangeTimeout = 800ms;
    auto session = makeSession(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(*session, "user");
        EXPECT_FALSE(client.get("127.0.0.1", c.path, c.port));
        EXPECT_EQ(client.lastError().kind, c.kind);
        EXPECT_EQ(client.errorText(), textOf(c.text));
        // No status is recorded when the exchange never completed.
        EXPECT_EQ(client.status(), 0);
    }
}

TEST_F(HttpClientTest, CancelInterruptsASlowBodyAndStaysSet) {
    GateReleaser releaser{gate};
    auto session = makeSession();
    HttpClient client(*session, "user");
    // `get` runs on another thread so that this thread can cancel it while the body is held.
    auto done = std::async(std::launch::async,
                           [&] { return client.get("127.0.0.1", "/slow", site.port()); });
    gate.waitStarted();
    client.cancel();
    // The cancel must end `get` well within 5 s, long before the gate's own 10 s limit.
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(done.get());
    EXPECT_TRUE(client.isCancelled());
    EXPECT_EQ(client.lastError().kind, HttpErrorKind::Cancelled);
    // A cancel has no user-facing error text.
    EXPECT_EQ(client.errorText(), "");

    // A cancel between two requests stops the next one before it goes out.
    chainHits = 0;
    // The cancel stays set, so the next request is refused before it is sent and the server count
    // stays 0.
    EXPECT_FALSE(client.get("127.0.0.1", "/chain?n=0", site.port()));
    EXPECT_EQ(client.lastError().kind, HttpErrorKind::Cancelled);
    EXPECT_EQ(chainHits.load(), 0);
}

// Port 80 and a site host name are routed to the loopback port. The Host header and the final
// address keep the site name, and port 80 is not written into the address.
TEST_F(HttpClientTest, ConnectToKeepsTheSiteHostName) {
    SessionOptions options;
    options.route.target = "127.0.0.1:" + std::to_string(site.port());
    options.route.domains = {"sorvikan.test"};
    auto session = makeSession(options);
    HttpClient client(*session, "user");
    ASSERT_TRUE(client.get("auctions.sorvikan.test", "/echo", 80)) << client.lastError().detail;
    EXPECT_EQ(client.body(), "auctions.sorvikan.test|User-Agent: Sorvikan/2.8|");
    EXPECT_EQ(client.finalAddress(), "http://auctions.sorvikan.test/echo");
}

TEST_F(HttpClientTest, TellsANewConnectionAndWhetherOneIsStillOpen) {
    // A server that closes a connection idle for a second, or at once when it says so.
    LoopbackServer closing;
    // Idle connections are closed after one second; /last closes its connection at once with
    // Connection: close.
    closing.server.set_keep_alive_timeout(1);
    closing.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    closing.server.Get("/last", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close");
        res.set_content("ok", "text/plain");
    });
    closing.start();
    auto session = makeSession();
    HttpClient client(*session, "user");
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(closing.port()) + "/";

    ASSERT_TRUE(client.getUrl(closing.url("/page")));
    EXPECT_TRUE(client.lastTiming().newConnection);
    // An open connection is matched by scheme, host and port together.
    EXPECT_TRUE(client.hasOpenConnection(closing.url("/any")));
    EXPECT_FALSE(client.hasOpenConnection(site.url("/page")));  // another port
    EXPECT_FALSE(client.hasOpenConnection(elsewhere));          // another scheme
    ASSERT_TRUE(client.getUrl(closing.url("/page")));
    EXPECT_FALSE(client.lastTiming().newConnection);

    // Closed by the server while idle: told at once, without sending.
    bool open = true;
    // Polls every 20 ms for up to 10 s until the client sees the server's idle close, without
    // sending anything.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         open && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
        open = client.hasOpenConnection(closing.url("/page"));
    EXPECT_FALSE(open);
    ASSERT_TRUE(client.getUrl(closing.url("/last")));
    EXPECT_TRUE(client.lastTiming().newConnection);
    // After Connection: close, no connection is left open.
    EXPECT_FALSE(client.hasOpenConnection(closing.url("/page")));
}

TEST_F(HttpClientTest, StrayLineBreaksNeverStartAHeaderOrRequestLine) {
    auto session = makeSession();
    HttpClient client(*session, "user");
    // A lone CR and a lone LF in the extra headers are removed. The text is joined into the X-A
    // value, so X-B never becomes a header.
    ASSERT_TRUE(client.send("127.0.0.1", "/headers", site.port(), "GET", "X-A: 1\rX-B: 2\nX-B: 3"));
    EXPECT_EQ(client.body(), "1X-B: 2X-B: 3|0");
    // Via `get`, a CRLF in the object adds no header at all. Via `getUrl` the same text makes the
    // request fail.
    ASSERT_TRUE(client.get("127.0.0.1", "/headers?x=\r\nX-B: 1", site.port()));
    EXPECT_EQ(client.body(), "|0");
    EXPECT_FALSE(client.getUrl(site.url("/headers?x=\r\nX-B: 1")));
}

// A domain covers itself and any subdomain on a label boundary, ignoring case, while a listed host
// matches only exactly. With an empty target nothing is routed.
TEST(ConnectRoute, RoutesTheSiteHostsOnly) {
    ConnectRoute route;
    route.target = "127.0.0.1:8080";
    route.domains = {"sorvikan.test"};
    route.hosts = {"time.example.org"};
    struct Case {
        const char* host;
        bool routed;
    };
    const Case cases[] = {
        {"sorvikan.test", true},
        {"page3.auctions.sorvikan.test", true},
        {"LOGIN.Sorvikan.Test", true},
        {"evilsorvikan.test", false},
        {"sorvikan.test.evil.org", false},
        {"time.example.org", true},
        {"example.org", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(route.routes(c.host), c.routed) << c.host;
    route.target.clear();
    EXPECT_FALSE(route.routes("sorvikan.test"));
}

TEST(ConnectRoute, CoversEveryHostOfTheSiteSettings) {
    core::SiteConfig site;
    site.timePageUrl = "http://clock.example.org:8080/jst.cgi";
    site.productServerHost = "product.example.net";
    // Without `connectTo`, the route has no target and so routes nothing.
    EXPECT_TRUE(siteRoute(site).target.empty());

    site.connectTo = core::HostPort{"127.0.0.1", 8080};
    ConnectRoute route = siteRoute(site);
    EXPECT_EQ(route.target, "127.0.0.1:8080");
    // With `connectTo` set, the route also covers the time page's host and the product server's
    // host, but not their parent domain.
    for (const char* host : {"page12.auctions.sorvikan.test", "login.sorvikan.test",
                             "clock.example.org", "product.example.net"})
        EXPECT_TRUE(route.routes(host)) << host;
    EXPECT_FALSE(route.routes("example.org"));
}

// With `multiLogon` each user's cookies stay in the jar, so bob gets none. Without it, cookies go
// through the shared engine and bob also sees alice's sid.
TEST_F(HttpClientTest, CookiesRoundTripPerUserOrThroughTheSharedEngine) {
    SessionOptions options;
    options.route.target = "127.0.0.1:" + std::to_string(site.port());
    options.route.domains = {"sorvikan.test"};
    const std::string agent = "User-Agent: Sorvikan/2.8";
    for (bool multiLogon : {true, false}) {
        SCOPED_TRACE(multiLogon ? "own jar" : "shared engine");
        options.multiLogon = multiLogon;
        CookieJar jar;
        auto session = makeSession(options, &jar);
        HttpClient alice(*session, "alice");
        ASSERT_TRUE(alice.get("auctions.sorvikan.test", "/cookie/set", 80));
        EXPECT_EQ(alice.body(), "auctions.sorvikan.test|" + agent + "|sid=abc123");
        // Another site host under the same domain gets the cookie set on auctions.
        ASSERT_TRUE(alice.get("login.sorvikan.test", "/echo", 80));
        EXPECT_EQ(alice.body(), "login.sorvikan.test|" + agent + "|sid=abc123");
        // Another account's job: its own cookies with the jar, the common ones without.
        HttpClient bob(*session, "bob");
        ASSERT_TRUE(bob.get("auctions.sorvikan.test", "/echo", 80));
        EXPECT_EQ(bob.body(),
                  "auctions.sorvikan.test|" + agent + (multiLogon ? "|" : "|sid=abc123"));
    }
}

}  // namespace
}  // namespace sorvikan::net
