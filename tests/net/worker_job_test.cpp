/*
 * Checks how WorkerJob orders, starts, waits and cancels; how CancelSignal calls its listeners;
 * the lines ActivityTrace writes to an ActivityLog; and how QueueDispatcher runs tasks posted from
 * other threads. FakeJob, from fake_job.h, blocks on a Board until it is released by name, so a
 * test can look at a job while it is still running. RecordingClientFactory shows that a job asks
 * for its HTTP client only when it starts, passing the cancel signal the client must listen to.
 */
#include "net/worker_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cp932_literal.h"
#include "fake_job.h"
#include "net/activity_log.h"
#include "net/cancel_signal.h"
#include "net/connection_info.h"
#include "net/queue_dispatcher.h"

namespace sorvikan::net {
namespace {

using namespace sorvikan::core::literals;
using testing::Board;
using testing::FakeJob;
using testing::FakeResult;

TEST(WorkerJob, ComparesByKindThenCp932Key) {
    struct Case {
        JobKind a;
        std::string keyA;
        JobKind b;
        std::string keyB;
        int expected;
    };
    // Compare orders by kind first, whatever the keys (AucItem before Thumbnail although "z" >
    // "a"), and then by key; a key that is a prefix of another, "ab" against "abc", sorts first.
    // Expected values are the sign of the result.
    const std::vector<Case> cases = {
        {JobKind::AucItem, "x", JobKind::AucItem, "x", 0},
        {JobKind::AucItem, "z", JobKind::Thumbnail, "a", -1},
        {JobKind::Login, "", JobKind::BidForItem, "a", 1},
        {JobKind::AucItem, "ab", JobKind::AucItem, "abc", -1},
        // A double-byte character sorts after every single byte, whatever its trail byte.
        {JobKind::PersonInfo, std::string("ア"_sj), JobKind::PersonInfo, "~", 1},
        {JobKind::PersonInfo, std::string("ア"_sj), JobKind::PersonInfo, std::string("イ"_sj), -1},
    };
    Board board;
    for (const auto& c : cases) {
        FakeJob a(board, c.a, c.keyA, "a"), b(board, c.b, c.keyB, "b");
        EXPECT_EQ(a.Compare(b), c.expected) << c.keyA << " / " << c.keyB;
        // Swapping the operands must negate the result.
        EXPECT_EQ(b.Compare(a), -c.expected) << c.keyA << " / " << c.keyB;
    }
}

TEST(WorkerJob, StartsOnceAndWaitsForItsThread) {
    Board board;
    FakeJob job(board, JobKind::AucItem, "x", "x");
    job.Wait();  // never started: returns at once
    EXPECT_FALSE(job.IsFinished());
    ASSERT_TRUE(job.Start());
    // A job starts only once; a second Start is refused.
    EXPECT_FALSE(job.Start());
    ASSERT_TRUE(board.waitStarted(1));
    // A zero wait reports that the thread has not ended while it is still held on the board.
    EXPECT_FALSE(job.Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(job.IsFinished());
    // Releasing "x" lets the fake job return, so the full Wait below ends with the success exit
    // code.
    board.release("x");
    job.Wait();
    EXPECT_TRUE(job.IsFinished());
    EXPECT_EQ(job.exitCode(), WorkerJob::kExitSucceeded);
}

TEST(WorkerJob, CancelAfterTheEndLeavesTheResultsStanding) {
    Board board;
    // Every fake job on this board runs straight through without being held.
    board.releaseAll();
    FakeJob done(board, JobKind::BidForItem, "x", "done");
    done.Start();
    done.Wait();
    // Cancelling a job that has already finished does not mark it cancelled, so its results stand.
    done.Cancel();
    EXPECT_FALSE(done.IsCancelled());

    FakeJob stopped(board, JobKind::BidForItem, "y", "stopped");
    // A cancel before Start marks the job, and the mark survives the start and the wait.
    stopped.Cancel();
    EXPECT_TRUE(stopped.IsCancelled());
    stopped.Start();
    stopped.Wait();
    EXPECT_TRUE(stopped.IsCancelled());
}

// The client of a job hears the job's cancel through the signal it was made with.
class RecordingClientFactory : public HttpClientFactory {
public:
    // Records the user key, counts each raise of the job's signal, and returns no client.
    std::shared_ptr<HttpClient> createClient(const std::string& userKey,
                                             CancelSignal& cancel) override {
        users.push_back(userKey);
        cancel.onRaise([this] { ++interrupts; });
        return nullptr;
    }
    std::vector<std::string> users;
    std::atomic<int> interrupts{0};
};

class ClientJob : public WorkerJob {
public:
    using WorkerJob::WorkerJob;

private:
    // Succeeds without using a client; only the factory call made at start matters here.
    bool Run() override { return true; }
};

TEST(WorkerJob, ClientMadeAtStartHearsTheCancelOnce) {
    auto factory = std::make_shared<RecordingClientFactory>();
    ClientJob job(JobKind::Login, ConnectionInfo{factory, "user1", nullptr}, "");
    // A waiting job holds no client.
    EXPECT_TRUE(factory->users.empty());
    ASSERT_TRUE(job.Start());
    job.Wait();
    // The factory was called exactly once, at start, with the connection's user key.
    EXPECT_EQ(factory->users, std::vector<std::string>{"user1"});
    EXPECT_EQ(job.userKey(), "user1");
    job.Cancel();
    job.Cancel();
    // The second Cancel does not raise the signal again.
    EXPECT_EQ(factory->interrupts.load(), 1);
}

TEST(CancelSignal, LateListenerRunsAtOnce) {
    CancelSignal signal;
    int calls = 0;
    signal.raise();
    // A listener added after the raise runs at once and only once.
    signal.onRaise([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(signal.isRaised());
}

class FixedLog : public ActivityLog {
public:
    bool isEnabled() const override { return enabled; }
    void append(std::string line) override { lines.push_back(std::move(line)); }
    // A fixed clock makes the expected lines exact.
    std::tm localNow() const override {
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 2;
        t.tm_hour = 3;
        t.tm_min = 4;
        t.tm_sec = 5;
        return t;
    }
    bool enabled = true;
    std::vector<std::string> lines;
};

TEST(ActivityTrace, WritesStartAndFailureLines) {
    struct Case {
        const char* name;
        bool enabled;
        std::string label;
        JobKind kind;
        bool succeeded;
        std::vector<std::string> expected;
    };
    const std::string item(activityName(JobKind::AucItem)),
        watch(activityName(JobKind::WatchListGet));
    // The cases show the line format: the time, then "[label]" when a label is given, then the
    // operation name and CRLF. A trace not marked as succeeded adds a second line ending in " -
    // NG", and a disabled log receives nothing.
    const std::vector<Case> cases = {
        {"success writes one line",
         true,
         "x123",
         JobKind::AucItem,
         true,
         {"2024/01/02 03:04:05:[x123]" + item + "\r\n"}},
        {"failure adds NG, no label",
         true,
         "",
         JobKind::WatchListGet,
         false,
         {"2024/01/02 03:04:05:" + watch + "\r\n", "2024/01/02 03:04:05:" + watch + " - NG\r\n"}},
        {"disabled writes nothing", false, "x", JobKind::AucItem, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedLog log;
        log.enabled = c.enabled;
        {
            ActivityTrace trace(&log, c.label, std::string(activityName(c.kind)));
            // Leaving the block destroys the trace, which is when the failure line is written.
            if (c.succeeded) trace.setSucceeded();
        }
        EXPECT_EQ(log.lines, c.expected);
    }
    ActivityTrace nowhere(nullptr, "x", "y");  // no log: nothing to do, nothing to crash
}

TEST(ActivityTrace, OperationNamesAndLongLines) {
    // Names are code page 932 text; VersionCheck has none.
    EXPECT_EQ(activityName(JobKind::SearchResult), "複数商品取得"_sj);
    EXPECT_EQ(activityName(JobKind::ViolationReport), "違反申告ページ取得"_sj);
    EXPECT_EQ(activityName(JobKind::Login), "ログイン"_sj);
    EXPECT_TRUE(activityName(JobKind::VersionCheck).empty());

    // Cut to the status window's buffer without splitting a double-byte character.
    std::string label;
    // 40000 double-byte characters make an 80000-byte label, far beyond the buffer.
    for (int i = 0; i < 40000; ++i) label += "ア"_sj;
    const std::string line = activityLine(std::tm{}, label, "op", false);
    EXPECT_LT(line.size(), 65536u);
    EXPECT_GT(line.size(), 65000u);
    // The cut line must end within the label, so stepping two bytes at a time from just after '['
    // has to land exactly on its end; an odd remainder would mean half a character.
    std::size_t i = line.find('[') + 1;
    while (i + 1 < line.size()) i += 2;
    EXPECT_EQ(i, line.size()) << "the cut ends inside a character";
}

TEST(QueueDispatcher, RunsPostsFromAnyThreadInOrderOnTheOwner) {
    QueueDispatcher dispatcher;
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            dispatcher.post([&, i] {
                seen.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    ASSERT_TRUE(dispatcher.runUntil([&] { return seen.size() == 100; }, testing::kHang));
    poster.join();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
    // Every task ran on the thread that called runUntil, not on the thread that posted it.
    for (auto id : threads) ASSERT_EQ(id, std::this_thread::get_id());

    // A task posted by a running task waits for the next round.
    int rounds = 0;
    dispatcher.post([&] {
        ++rounds;
        dispatcher.post([&] { ++rounds; });
    });
    // runPending runs only the tasks queued when it began and returns their count, so the task
    // posted from inside waits for the next call.
    EXPECT_EQ(dispatcher.runPending(), 1u);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(dispatcher.runPending(), 1u);
    EXPECT_EQ(rounds, 2);
    // runUntil returns false when the condition never holds within the time given.
    EXPECT_FALSE(dispatcher.runUntil([] { return false; }, std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace sorvikan::net
