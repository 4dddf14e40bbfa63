/*
 * Checks that jobs run by a CommScheduler get their HTTP clients from a SessionClientFactory over
 * an InternetSession, and that CancelAll ends a job that is blocked on a server that never
 * replies. GetJob performs one GET of its address and keeps the body. Ends records the cancelled
 * flag, failed flag and page of every job whose end the scheduler reports. Job ends are delivered
 * through the QueueDispatcher, so the test pumps it on its own thread until the expected number of
 * ends has arrived.
 */
#include "net/session_client_factory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "net/comm_scheduler.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/queue_dispatcher.h"
#include "net/worker_job.h"

namespace sorvikan::net {
namespace {

using namespace std::chrono_literals;

// An item-information job reduced to its fetch: one GET of its key's address.
class GetJob : public WorkerJob {
public:
    GetJob(ConnectionInfo connection, std::string address)
        : WorkerJob(JobKind::AucItem, std::move(connection), address),
          m_address(std::move(address)) {}

protected:
    // On a failed GET the client's error text becomes the job's error and Run returns false;
    // otherwise the body becomes the page text that the end handler reads.
    bool Run() override {
        if (!client()->getUrl(m_address)) {
            setError(client()->errorText());
            return false;
        }
        m_pageText = client()->body();
        return true;
    }

private:
    std::string m_address;
};

struct Ends : JobEndHandler {
    struct End {
        bool cancelled, failed;
        std::string page;
    };
    std::vector<End> ends;
    // Copies the flags and page at once, so later checks do not depend on the job outliving this
    // call.
    void onJobEnded(JobEnd, WorkerJob& job) override {
        ends.push_back({job.IsCancelled(), job.failed(), job.pageText()});
    }
};

TEST(SessionClientFactory, JobsFetchThroughTheSessionAndCancelEndsTheirWaits) {
    testing::LoopbackServer site;
    site.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/html");
    });
    site.start();
    testing::SilentServer silent;

    // Default options, with no dump folder and no cookie jar.
    InternetSession session(SessionOptions{}, {}, nullptr);
    ConnectionInfo connection{std::make_shared<SessionClientFactory>(session), "buyer", nullptr};
    QueueDispatcher dispatcher;
    Ends handler;
    CommScheduler scheduler(dispatcher, handler);

    ASSERT_TRUE(scheduler.Submit(std::make_unique<GetJob>(connection, site.url("/page"))));
    // Ends arrive only while the dispatcher runs, so it is pumped here until the first end is
    // seen, for at most 30 seconds.
    ASSERT_TRUE(dispatcher.runUntil([&] { return handler.ends.size() == 1; }, 30s));
    EXPECT_FALSE(handler.ends[0].failed);
    EXPECT_EQ(handler.ends[0].page, "hello");

    // A job waiting on a server that never answers ends as soon as everything is cancelled,
    // long before any time-out.
    ASSERT_TRUE(scheduler.Submit(std::make_unique<GetJob>(
        connection, "http://127.0.0.1:" + std::to_string(silent.port()) + "/never")));
    // Runs whatever the second submission queued on the dispatcher before the cancel is issued.
    dispatcher.runPending();
    scheduler.CancelAll();
    ASSERT_TRUE(dispatcher.runUntil([&] { return handler.ends.size() == 2; }, 10s));
    EXPECT_TRUE(handler.ends[1].cancelled);
}

}  // namespace
}  // namespace sorvikan::net
