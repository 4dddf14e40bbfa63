/*
 * Checks the pool that lends HttpClient objects to jobs, one set per user name. A client given
 * back returns to the next borrow by the same user, with that job's body limit undone and its
 * cancel signal replaced by the new job's. Idle clients are held to a per-user and a total bound.
 * warmUp opens clients ahead of bids and keeps the extras only while its keep time lasts. Idle
 * clients close by themselves after the idle time, and a lent client may outlive its pool. Where
 * the pool acts on its own, the tests poll with a ten-second limit.
 */
#include "net/client_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "net/cancel_signal.h"
#include "net/http_client.h"
#include "net/internet_session.h"

namespace sorvikan::net {
namespace {

using namespace std::chrono_literals;

TEST(ClientPool, LendsTheClientGivenBackLastToTheSameUserOnly) {
    // Default options, an empty path and a null third argument; no network is used until the
    // warm-up test.
    InternetSession session(SessionOptions{}, {}, nullptr);
    ClientPool pool(session);
    CancelSignal first, second, third;
    HttpClient* lent = nullptr;
    {
        // The pool gets the client back when this shared pointer dies at the end of the block, as
        // idleCount then shows.
        auto client = pool.borrow("taro", first);
        lent = client.get();
        // What one job set for itself does not follow the client to the next job.
        client->setBodyLimit(HttpClient::BodyLimit::Picture);
        client->setTimeouts(1ms, 1ms);
    }
    EXPECT_EQ(pool.idleCount(), 1u);
    auto again = pool.borrow("taro", second);
    // The same object comes back to the same user.
    EXPECT_EQ(again.get(), lent);
    // The picture limit set by the previous job is gone: the cap is the session's page cap again.
    EXPECT_EQ(again->bodyCap(), session.options().maxPageBytes);
    // Another user never gets taro's idle client, so a second one is made.
    auto other = pool.borrow("hanako", third);
    EXPECT_NE(other.get(), lent);
    EXPECT_EQ(pool.clientsMade(), 2u);
}

TEST(ClientPool, ACancelReachesOnlyTheJobThatHoldsTheClient) {
    InternetSession session(SessionOptions{}, {}, nullptr);
    ClientPool pool(session);
    CancelSignal earlier, later;
    // Borrowed under the earlier signal and given back at once.
    pool.borrow("taro", earlier).reset();
    auto client = pool.borrow("taro", later);
    // The earlier job's signal was unhooked on return, so raising it leaves the new holder alone.
    earlier.raise();
    EXPECT_FALSE(client->isCancelled());
    later.raise();
    EXPECT_TRUE(client->isCancelled());
    client.reset();
    // Cancelled between exchanges, the client is sound: it is lent again, not cancelled.
    CancelSignal next;
    // A client cancelled while idle is lent again sound; only one client was ever made.
    auto reused = pool.borrow("taro", next);
    EXPECT_FALSE(reused->isCancelled());
    EXPECT_EQ(pool.clientsMade(), 1u);
}

TEST(ClientPool, KeepsAtMostItsBoundsOfIdleClients) {
    struct Case {
        std::vector<std::string> users;  // one borrow each, all held, then all given back
        std::size_t perUser, total, idle;
    };
    // Tracing the cases: four borrows by a with two allowed per user leave 2; three users with two
    // each under a total of 3 leave 3; one each under loose bounds keeps all 3.
    const Case cases[] = {
        {{"a", "a", "a", "a"}, 2, 10, 2},
        {{"a", "a", "b", "b", "c", "c"}, 2, 3, 3},
        {{"a", "b", "c"}, 5, 10, 3},
    };
    InternetSession session(SessionOptions{}, {}, nullptr);
    for (const Case& c : cases) {
        ClientPoolLimits limits;
        limits.idlePerUser = c.perUser;
        limits.idleTotal = c.total;
        ClientPool pool(session, limits);
        // One signal per borrow, alive as long as the clients that hold it.
        std::vector<CancelSignal> signals(c.users.size());
        std::vector<std::shared_ptr<HttpClient>> held;
        for (std::size_t i = 0; i < c.users.size(); ++i)
            held.push_back(pool.borrow(c.users[i], signals[i]));
        // Dropping every pointer at once gives all clients back together.
        held.clear();
        EXPECT_EQ(pool.idleCount(), c.idle) << c.users.size() << " " << c.perUser;
    }
}

TEST(ClientPool, WarmsAClientForEveryBidDueTogetherAndKeepsThemWhileTheyAreNear) {
    testing::LoopbackServer site;
    std::atomic<int> heads{0};
    // Answers every request before routing and counts the HEAD requests the warm-up sends.
    site.server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "HEAD") ++heads;
        res.set_content("ok", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    site.start();
    InternetSession session(SessionOptions{}, {}, nullptr);
    ClientPoolLimits limits;
    limits.idlePerUser = 2;
    limits.idleTotal = 3;
    limits.warmAtOnce = 3;
    limits.warmKeepTime = 500ms;
    ClientPool pool(session, limits);

    // Warm seven clients for taro on the site; the work runs off this thread, hence the polling
    // below.
    pool.warmUp("taro", {site.url("/a")}, 7);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         pool.idleCount() < 7 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    // Seven idle clients, above both bounds, because warmed clients are kept while their keep time
    // lasts.
    ASSERT_EQ(pool.idleCount(), 7u);
    // One HEAD per client, so each warmed client has made exactly one exchange.
    EXPECT_EQ(heads.load(), 7);
    // Each bid borrows one with its connection open; given back while the warm-up holds, all
    // stay.
    std::vector<CancelSignal> signals(7);
    std::vector<std::shared_ptr<HttpClient>> bids;
    for (CancelSignal& signal : signals) {
        bids.push_back(pool.borrow("taro", signal));
        // Checked with another path on the same site, so the open connection is tied to the site
        // rather than the path.
        EXPECT_TRUE(bids.back()->hasOpenConnection(site.url("/b")));
    }
    // Every bid got a warmed client; no new ones were made.
    EXPECT_EQ(pool.clientsMade(), 7u);
    bids.clear();
    // Given back inside the keep time, none of the seven is closed.
    EXPECT_EQ(pool.idleCount(), 7u);
    // Once it runs out, the pool goes back to its bounds by itself.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         pool.idleCount() > 2 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    // After the keep time the per-user bound of 2 applies, below the total of 3.
    EXPECT_EQ(pool.idleCount(), 2u);
}

TEST(ClientPool, ClosesClientsIdleTooLongWithoutBeingAsked) {
    InternetSession session(SessionOptions{}, {}, nullptr);
    ClientPoolLimits limits;
    // Clients idle longer than 100 ms get closed.
    limits.idleTime = 100ms;
    ClientPool pool(session, limits);
    CancelSignal cancel;
    pool.borrow("taro", cancel).reset();
    ASSERT_EQ(pool.idleCount(), 1u);
    const auto until = std::chrono::steady_clock::now() + 10s;
    // No call to the pool is made while waiting: it closes the client by itself.
    while (pool.idleCount() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pool.idleCount(), 0u);
}

TEST(ClientPool, AClientGivenBackAfterThePoolWentIsClosed) {
    InternetSession session(SessionOptions{}, {}, nullptr);
    std::shared_ptr<HttpClient> client;
    CancelSignal cancel;
    {
        ClientPool pool(session);
        // The client stays lent when the pool is destroyed at the end of this block.
        client = pool.borrow("taro", cancel);
    }
    // Under the sanitizers this shows the client neither leaks nor reaches the gone pool.
    client.reset();
    // Raised after both are gone, so the pool must no longer hold anything bound to this signal.
    cancel.raise();
}

}  // namespace
}  // namespace sorvikan::net
