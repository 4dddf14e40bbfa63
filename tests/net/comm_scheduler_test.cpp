/*
 * Checks CommScheduler, which runs submitted WorkerJobs on threads up to a limit, queues the rest
 * by priority and replaces or cancels an earlier job of the same kind and key. It reports each end
 * to a JobEndHandler on the owner thread through a QueueDispatcher. The FakeJobs block on a shared
 * Board until a test releases them, so each test decides when a job ends. The Rig bundles board,
 * dispatcher, recording handler and scheduler, and runUntilEnded pumps the owner-thread loop until
 * enough ends are handled. The tests cover the limit, holding bids, priority, replacement,
 * results, cancelling with status resets, destruction and thread reuse.
 */
#include "net/comm_scheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/auc_item.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "fake_job.h"
#include "net/job_status.h"
#include "net/queue_dispatcher.h"

namespace sorvikan::net {
namespace {

using testing::Board;
using testing::FakeJob;
using testing::FakeResult;

// One ended job as the handler saw it, copied before the job is destroyed, so tests can inspect it
// later.
struct Ended {
    JobEnd end;
    std::string tag;
    bool cancelled;
    bool failed;
    std::string error;
    std::string pageText;
    std::int32_t serverNumber;
    int exitCode;
    bool finished;
    // Compared with runThread: ends must be handled on the owner thread, while jobs run elsewhere.
    std::thread::id handlerThread;
    std::thread::id runThread;
};

class RecordingHandler : public JobEndHandler {
public:
    void onJobEnded(JobEnd end, WorkerJob& job) override {
        // Every job submitted in these tests is a FakeJob, so the downcast reads its tag and run
        // thread.
        auto& fake = static_cast<FakeJob&>(job);
        ended.push_back({end, fake.tag(), job.IsCancelled(), job.failed(), job.errorMessage(),
                         job.pageText(), job.serverNumber(), job.exitCode(), job.IsFinished(),
                         std::this_thread::get_id(), fake.runThread()});
        // Runs after recording, so a test may submit or settle statuses from inside an end.
        if (onEnd) onEnd(job);
    }
    void onJobCountsChanged() override { ++countChanges; }

    std::vector<Ended> ended;
    std::function<void(WorkerJob&)> onEnd;
    int countChanges = 0;
};

// One scheduler with its owner-thread loop; members die scheduler first, board last.
struct Rig {
    // Without an argument the default limit applies, which the first test expects to be ten.
    explicit Rig(std::size_t limit = CommScheduler::kDefaultLimit)
        : scheduler(dispatcher, handler, limit) {}

    bool submit(JobKind kind, const std::string& key, const std::string& tag, FakeResult r = {}) {
        // True only when the job started at once; a queued, replacing or cancelling submit returns
        // false.
        return scheduler.Submit(std::make_unique<FakeJob>(board, kind, key, tag, std::move(r)));
    }
    // Owner-thread loop until `count` ends have been handled.
    bool runUntilEnded(std::size_t count) {
        // Gives up after kHang and returns false, so a wedged scheduler fails the assertion
        // instead of hanging the run.
        return dispatcher.runUntil([&] { return handler.ended.size() >= count; }, testing::kHang);
    }
    std::vector<std::string> waitingTags() const {
        std::vector<std::string> tags;
        // Waiting jobs in the order the scheduler will start them.
        for (const WorkerJob* job : scheduler.waitingJobs())
            tags.push_back(static_cast<const FakeJob*>(job)->tag());
        return tags;
    }
    std::vector<std::string> endedTags() const {
        std::vector<std::string> tags;
        for (const auto& e : handler.ended) tags.push_back(e.tag);
        return tags;
    }

    Board board;
    QueueDispatcher dispatcher;
    RecordingHandler handler;
    // Built from the dispatcher and handler above, which are constructed before it and destroyed
    // after it.
    CommScheduler scheduler;
};

TEST(CommScheduler, RunsTenAndQueuesTheRest) {
    Rig rig;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "a" + std::to_string(i);
        // The first ten start at once and the eleventh and twelfth queue.
        EXPECT_EQ(rig.submit(JobKind::AucItem, id, id), i < 10) << id;
    }
    EXPECT_EQ(rig.scheduler.runningCount(), 10u);
    EXPECT_EQ(rig.scheduler.waitingCount(), 2u);
    ASSERT_TRUE(rig.board.waitStarted(10));

    // Ending a3 frees one slot, taken by a10, the first waiting job of equal priority.
    rig.board.release("a3");
    ASSERT_TRUE(rig.runUntilEnded(1));
    ASSERT_TRUE(rig.board.waitStarted(11));
    EXPECT_EQ(rig.board.started().back(), "a10");
    EXPECT_EQ(rig.scheduler.runningCount(), 10u);
    EXPECT_EQ(rig.scheduler.waitingCount(), 1u);

    rig.board.releaseAll();
    ASSERT_TRUE(rig.runUntilEnded(12));
    EXPECT_EQ(rig.scheduler.runningCount(), 0u);
    EXPECT_EQ(rig.scheduler.waitingCount(), 0u);
    // Every job is destroyed once its end is handled.
    EXPECT_EQ(rig.board.destroyed().size(), 12u);
}

// Bids that only wait for their moment send nothing: they leave the limit to others, yet stay
// the scheduler's to cancel, to replace and to report.
TEST(CommScheduler, HoldingJobsLeaveTheLimitButNotTheScheduler) {
    Rig rig(2);
    FakeResult holds;
    holds.holds = true;
    EXPECT_TRUE(rig.submit(JobKind::BidForItem, "b1", "b1", holds));
    EXPECT_TRUE(rig.submit(JobKind::BidForItem, "b2", "b2", holds));
    // Submitted before b1 and b2 report that they hold, so both items queue and start only when
    // the loop sees the two slots given up.
    EXPECT_FALSE(rig.submit(JobKind::AucItem, "a1", "a1"));
    EXPECT_FALSE(rig.submit(JobKind::AucItem, "a2", "a2"));
    // The jobs' threads record their starts: the loop looks again every few milliseconds, not
    // only when a task arrives.
    const auto fourStarted = [&] { return rig.board.started().size() == 4; };
    const auto limit = std::chrono::steady_clock::now() + testing::kHang;
    while (!fourStarted() && std::chrono::steady_clock::now() < limit)
        rig.dispatcher.runUntil(fourStarted, std::chrono::milliseconds(10));
    ASSERT_TRUE(fourStarted());
    // Holding jobs still count as running: two holding plus two items make four.
    EXPECT_EQ(rig.scheduler.holdingCount(), 2u);
    EXPECT_EQ(rig.scheduler.runningCount(), 4u);
    EXPECT_EQ(rig.scheduler.waitingCount(), 0u);

    // A newer bid for b1 cancels the holding one; it starts when the limit allows.
    EXPECT_FALSE(rig.submit(JobKind::BidForItem, "b1", "b1-again"));
    ASSERT_TRUE(rig.runUntilEnded(1));
    EXPECT_EQ(rig.endedTags(), std::vector<std::string>{"b1"});
    EXPECT_TRUE(rig.handler.ended[0].cancelled);
    // b1-again waits in the queue.
    EXPECT_EQ(rig.scheduler.waitingCount(), 1u);
    // Ending a1 frees a slot, so b1-again starts as the fifth.
    rig.board.release("a1");
    ASSERT_TRUE(rig.runUntilEnded(2));
    ASSERT_TRUE(rig.board.waitStarted(5));
    EXPECT_EQ(rig.board.started().back(), "b1-again");

    // Holding jobs remain the scheduler's to cancel: b2 ends as cancelled.
    rig.scheduler.CancelFor(std::vector<std::string>{"b2"});
    ASSERT_TRUE(rig.runUntilEnded(3));
    EXPECT_EQ(rig.endedTags().back(), "b2");
    EXPECT_EQ(rig.scheduler.holdingCount(), 0u);

    rig.board.releaseAll();
    // Five ends in all: b1, a1, b2, then a2 and b1-again once released.
    ASSERT_TRUE(rig.runUntilEnded(5));
    EXPECT_EQ(rig.scheduler.runningCount(), 0u);
}

TEST(CommScheduler, WaitingJobsKeepPriorityOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<JobKind, std::string>> submitted;
        std::vector<std::string> expected;
    };
    const JobKind I = JobKind::AucItem, B = JobKind::BidForItem, L = JobKind::Login,
                  P = JobKind::PersonInfo;
    const std::vector<Case> cases = {
        {"login after items goes first",
         {{I, "i1"}, {I, "i2"}, {I, "i3"}, {L, "l1"}},
         {"l1", "i1", "i2", "i3"}},
        {"bid behind login, ahead of items",
         {{I, "i1"}, {B, "b1"}, {L, "l1"}, {I, "i2"}, {B, "b2"}, {P, "p1"}, {L, "l2"}},
         {"l1", "l2", "b1", "b2", "i1", "i2", "p1"}},
        {"equal priorities keep their order",
         {{B, "b2"}, {B, "b1"}, {I, "i2"}, {I, "i1"}},
         {"b2", "b1", "i2", "i1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Limit 1 with a busy job in the slot, so every later submit queues and the order can be
        // read.
        Rig rig(1);
        ASSERT_TRUE(rig.submit(JobKind::Thumbnail, "busy", "busy"));
        // Traced on the second case: logins first, then bids, then i1, i2 and p1 as submitted.
        for (const auto& [kind, key] : c.submitted) EXPECT_FALSE(rig.submit(kind, key, key));
        EXPECT_EQ(rig.waitingTags(), c.expected);
    }
}

TEST(CommScheduler, LoginThenBidStartBeforeWaitingItems) {
    Rig rig;
    for (int i = 0; i < 10; ++i)
        rig.submit(JobKind::AucItem, "r" + std::to_string(i), "r" + std::to_string(i));
    ASSERT_TRUE(rig.board.waitStarted(10));
    for (int i = 0; i < 5; ++i)
        rig.submit(JobKind::AucItem, "q" + std::to_string(i), "q" + std::to_string(i));
    rig.submit(JobKind::Login, "", "login");
    // Key q4 matches a waiting item of another kind, so it replaces nothing.
    rig.submit(JobKind::BidForItem, "q4", "bid");

    const std::vector<std::string> expected = {"login", "bid", "q0"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each release frees one slot: r0 starts login, r1 the bid, r2 the first item q0.
        rig.board.release("r" + std::to_string(i));
        ASSERT_TRUE(rig.runUntilEnded(i + 1));
        ASSERT_TRUE(rig.board.waitStarted(11 + i));
        EXPECT_EQ(rig.board.started().back(), expected[i]);
    }
}

TEST(CommScheduler, NewerJobReplacesAWaitingEqualOne) {
    Rig rig(1);
    rig.submit(JobKind::Thumbnail, "busy", "busy");
    // x2 replaces the waiting x1, which is destroyed without running.
    EXPECT_FALSE(rig.submit(JobKind::AucItem, "x", "x1"));
    EXPECT_FALSE(rig.submit(JobKind::AucItem, "x", "x2"));
    EXPECT_FALSE(rig.submit(JobKind::Thumbnail, "x", "tx"));  // another kind is another job
    EXPECT_EQ(rig.waitingTags(), (std::vector<std::string>{"x2", "tx"}));
    EXPECT_EQ(rig.board.destroyed(), std::vector<std::string>{"x1"});
}

TEST(CommScheduler, NewerJobCancelsARunningEqualOneAndFollowsIt) {
    Rig rig;
    ASSERT_TRUE(rig.submit(JobKind::AucItem, "x", "x1"));
    ASSERT_TRUE(rig.board.waitStarted(1));
    // Nine slots are free, yet x2 waits while its twin runs, and x1 is cancelled.
    EXPECT_FALSE(rig.submit(JobKind::AucItem, "x", "x2"));
    EXPECT_EQ(rig.scheduler.runningCount(), 1u);
    EXPECT_EQ(rig.waitingTags(), std::vector<std::string>{"x2"});

    ASSERT_TRUE(rig.runUntilEnded(1));
    EXPECT_EQ(rig.handler.ended[0].tag, "x1");
    EXPECT_TRUE(rig.handler.ended[0].cancelled);
    ASSERT_TRUE(rig.board.waitStarted(2));
    // x2 starts only after x1's end is handled.
    EXPECT_EQ(rig.board.started().back(), "x2");
}

TEST(CommScheduler, EqualJobWaitsWhileItsTwinRunsAndOthersPass) {
    Rig rig(2);
    FakeResult stubborn;
    // This job keeps running after cancel until released, so its twin must wait.
    stubborn.ignoreCancel = true;
    rig.submit(JobKind::AucItem, "x", "x1", stubborn);
    rig.submit(JobKind::Thumbnail, "busy", "busy");
    ASSERT_TRUE(rig.board.waitStarted(2));
    rig.submit(JobKind::AucItem, "x", "x2");
    // y has no twin running, so it may pass x2.
    rig.submit(JobKind::AucItem, "y", "y");
    EXPECT_EQ(rig.waitingTags(), (std::vector<std::string>{"x2", "y"}));

    rig.board.release("busy");
    ASSERT_TRUE(rig.runUntilEnded(1));
    ASSERT_TRUE(rig.board.waitStarted(3));
    // The freed slot went to y, not to x2, which is held back by x1.
    EXPECT_EQ(rig.board.started().back(), "y");
    EXPECT_EQ(rig.waitingTags(), std::vector<std::string>{"x2"});

    rig.board.release("x1");
    ASSERT_TRUE(rig.runUntilEnded(2));
    ASSERT_TRUE(rig.board.waitStarted(4));
    // Once x1 ends, x2 finally starts.
    EXPECT_EQ(rig.board.started().back(), "x2");
}

TEST(CommScheduler, EndsReachTheOwnerThreadAfterTheJobThreadWithItsResults) {
    struct Case {
        const char* name;
        JobKind kind;
        FakeResult result;
        JobEnd end;
        bool failed;
        std::string error;
        int exitCode;
    };
    FakeResult ok;
    ok.serverNumber = 7;
    ok.pageText = "page";
    FakeResult bad;
    bad.succeed = false;
    bad.error = "boom";
    FakeResult thrown;
    thrown.throwInstead = true;
    const std::vector<Case> cases = {
        {"success", JobKind::AucItem, ok, JobEnd::AucItem, false, "", WorkerJob::kExitSucceeded},
        {"failure", JobKind::BidForItem, bad, JobEnd::BidForItem, true, "boom",
         WorkerJob::kExitFailed},
        {"throwing job", JobKind::Login, thrown, JobEnd::Login, true,
         std::string(core::text(core::TextId::UnexpectedJobError)), WorkerJob::kExitFailed},
        // A kind without its own end still frees its slot.
        {"kind without end", JobKind::VersionCheck, ok, JobEnd::None, false, "",
         WorkerJob::kExitSucceeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Released before submitting, so the job ends as soon as it runs.
        rig.board.releaseAll();
        rig.submit(c.kind, "k", "k", c.result);
        ASSERT_TRUE(rig.runUntilEnded(1));
        const Ended& e = rig.handler.ended[0];
        EXPECT_EQ(e.end, c.end);
        EXPECT_TRUE(e.finished);
        // Handled on the test's own thread, which pumps the dispatcher.
        EXPECT_EQ(e.handlerThread, std::this_thread::get_id());
        EXPECT_NE(e.runThread, std::this_thread::get_id());
        EXPECT_EQ(e.failed, c.failed);
        EXPECT_EQ(e.error, c.error);
        EXPECT_EQ(e.exitCode, c.exitCode);
        EXPECT_FALSE(e.cancelled);
        if (!c.failed) {
            EXPECT_EQ(e.serverNumber, 7);
            EXPECT_EQ(e.pageText, "page");
        }
        EXPECT_EQ(rig.scheduler.runningCount(), 0u);
        // Destroyed after its end was handled, never before.
        EXPECT_EQ(rig.board.destroyed(), std::vector<std::string>{"k"});
    }
}

TEST(CommScheduler, HandlerMaySubmitTheNextJob) {
    Rig rig(1);
    rig.handler.onEnd = [&](WorkerJob& job) {
        // Submitting from inside the handler, with the only slot just freed by this job.
        if (job.kind() == JobKind::AucItem) rig.submit(JobKind::Thumbnail, job.key(), "thumb");
    };
    rig.board.releaseAll();
    rig.submit(JobKind::AucItem, "x", "item");
    ASSERT_TRUE(rig.runUntilEnded(2));
    EXPECT_EQ(rig.endedTags(), (std::vector<std::string>{"item", "thumb"}));
    // The thumbnail ran and ended too; nothing is left behind.
    EXPECT_EQ(rig.scheduler.runningCount() + rig.scheduler.waitingCount(), 0u);
}

TEST(CommScheduler, CancelAllResetsTheStatusesOfDroppedJobs) {
    Rig rig(1);
    core::CVeltoDoc doc;
    for (const char* id : {"r", "x", "y", "z", "w"}) ASSERT_NE(doc.AddAuction(id), nullptr);
    auto item = [&](const char* id) { return doc.findAuction(id); };
    item("r")->BidValue = core::BidStatus::Running;
    item("x")->AucItemValue = core::JobStatus::Running;
    item("x")->AucItemMsg = "old";
    item("x")->ThumbnailValue = core::JobStatus::Running;
    item("x")->BidValue = core::BidStatus::Running;
    item("y")->BidValue = core::BidStatus::Running;
    item("y")->AucItemValue = core::JobStatus::Failed;
    item("y")->AucItemMsg = "err";
    item("z")->ThumbnailValue = core::JobStatus::Running;
    item("w")->AucItemValue = core::JobStatus::Running;

    // Takes the only slot, so the next five queue.
    rig.submit(JobKind::BidForItem, "r", "running bid");
    ASSERT_TRUE(rig.board.waitStarted(1));
    rig.submit(JobKind::AucItem, "x", "x");
    rig.submit(JobKind::BidForItem, "y", "y");
    rig.submit(JobKind::Thumbnail, "z", "z");
    rig.submit(JobKind::PersonInfo, "seller", "seller");
    rig.submit(JobKind::Login, "", "login");

    // Drops the five waiting jobs and resets the statuses their items show; the running bid is
    // only cancelled.
    rig.scheduler.CancelAll(doc.auctions());
    EXPECT_EQ(rig.scheduler.waitingCount(), 0u);
    EXPECT_EQ(rig.board.destroyed().size(), 5u);

    EXPECT_EQ(item("x")->AucItemValue, core::JobStatus::Done);
    EXPECT_EQ(item("x")->AucItemMsg, "");
    EXPECT_EQ(item("x")->ThumbnailValue, core::JobStatus::Done);
    // The dropped x job is an item job, so x's bid status is left as it was.
    EXPECT_EQ(item("x")->BidValue, core::BidStatus::Running)
        << "only the dropped bid job decides the bid status";
    EXPECT_EQ(item("y")->BidValue, core::BidStatus::Stopped);
    EXPECT_EQ(item("y")->BidMsg, core::text(core::TextId::BidStopped));
    EXPECT_EQ(item("y")->AucItemValue, core::JobStatus::Failed);
    EXPECT_EQ(item("y")->AucItemMsg, "err");
    EXPECT_EQ(item("z")->ThumbnailValue, core::JobStatus::Done);
    // w had no job waiting, so its status stays running.
    EXPECT_EQ(item("w")->AucItemValue, core::JobStatus::Running) << "no job of w was waiting";

    // The running job still reports its end, as cancelled; its handler settles the bid.
    rig.handler.onEnd = [&](WorkerJob& job) {
        // The running bid's end is where its status is settled.
        settleCancelledBid(*doc.findAuction(job.key()), rig.scheduler);
    };
    ASSERT_TRUE(rig.runUntilEnded(1));
    EXPECT_TRUE(rig.handler.ended[0].cancelled);
    EXPECT_EQ(item("r")->BidValue, core::BidStatus::Stopped);
    EXPECT_EQ(item("r")->BidMsg, core::text(core::TextId::BidStopped));
}

TEST(CommScheduler, CancelledBidStaysRunningWhileANewerBidWaits) {
    Rig rig(1);
    core::AucItemCreation creation;
    creation.AuctionId = "x";
    core::AucItem item(creation, nullptr, nullptr);
    item.BidValue = core::BidStatus::Running;
    rig.submit(JobKind::Thumbnail, "busy", "busy");
    rig.submit(JobKind::BidForItem, "x", "bid");
    // A bid for x still waits, so the status stays running.
    settleCancelledBid(item, rig.scheduler);
    EXPECT_EQ(item.BidValue, core::BidStatus::Running);
    rig.scheduler.CancelFor(std::vector<std::string>{"x"});
    // With the waiting bid dropped, nothing is left and the status becomes stopped.
    settleCancelledBid(item, rig.scheduler);
    EXPECT_EQ(item.BidValue, core::BidStatus::Stopped);
}

TEST(CommScheduler, CancelForTouchesOnlyTheNamedAuctions) {
    Rig rig(3);
    rig.submit(JobKind::AucItem, "a", "a1");
    rig.submit(JobKind::AucItem, "b", "b1");
    rig.submit(JobKind::Login, "", "login");
    ASSERT_TRUE(rig.board.waitStarted(3));
    rig.submit(JobKind::Thumbnail, "a", "a2");
    rig.submit(JobKind::Thumbnail, "b", "b2");
    rig.submit(JobKind::PersonInfo, "c", "c");

    // An empty name matches no job, not even the login whose key is empty: only jobs for a are
    // touched.
    rig.scheduler.CancelFor(std::vector<std::string>{"a", ""});
    // The waiting a2 is dropped; the running a1 is cancelled and reports later.
    EXPECT_EQ(rig.waitingTags(), (std::vector<std::string>{"b2", "c"}));
    EXPECT_EQ(rig.board.destroyed(), std::vector<std::string>{"a2"});

    ASSERT_TRUE(rig.runUntilEnded(1));
    EXPECT_EQ(rig.handler.ended[0].tag, "a1");
    EXPECT_TRUE(rig.handler.ended[0].cancelled);
    rig.board.releaseAll();
    ASSERT_TRUE(rig.runUntilEnded(5));
    // Of all five ends only a1's is cancelled.
    for (const auto& e : rig.handler.ended) EXPECT_EQ(e.cancelled, e.tag == "a1") << e.tag;
}

TEST(CommScheduler, EndsPostedBeforeDestructionAreIgnored) {
    Board board;
    QueueDispatcher dispatcher;
    RecordingHandler handler;
    auto scheduler = std::make_unique<CommScheduler>(dispatcher, handler);
    scheduler->Submit(std::make_unique<FakeJob>(board, JobKind::AucItem, "a", "a"));
    scheduler->Submit(std::make_unique<FakeJob>(board, JobKind::AucItem, "b", "b"));
    board.release("a");
    // Cancels b and waits for both threads, so both ends are posted by now.
    scheduler.reset();
    EXPECT_EQ(board.destroyed().size(), 2u);
    // Both posted tasks still run, but with the scheduler gone they reach no handler.
    EXPECT_EQ(dispatcher.runPending(), 2u);
    EXPECT_TRUE(handler.ended.empty());
}

// Counts, per thread, the jobs that thread has run: a fresh thread reads 1.
class ThreadCountingJob : public WorkerJob {
public:
    // The second argument is left empty; the key is moved in.
    ThreadCountingJob(JobKind kind, std::string key) : WorkerJob(kind, {}, std::move(key)) {}
    int runsOnThread = 0;

private:
    bool Run() override {
        // thread_local, so each thread keeps its own count and a reused thread carries it on.
        thread_local int runs = 0;
        runsOnThread = ++runs;
        return true;
    }
};

TEST(CommScheduler, ListJobsReuseAFewThreadsWhileEveryBidHasAFreshOne) {
    QueueDispatcher dispatcher;
    struct Runs : JobEndHandler {
        std::map<JobKind, std::vector<int>> byKind;
        void onJobEnded(JobEnd, WorkerJob& job) override {
            // Runs are grouped by kind so bids can be checked apart from list jobs.
            byKind[job.kind()].push_back(static_cast<ThreadCountingJob&>(job).runsOnThread);
        }
    } runs;
    // Limit 2 while 18 jobs are submitted: 3 rounds of 6 kinds.
    CommScheduler scheduler(dispatcher, runs, 2);
    const std::vector<JobKind> kinds = {JobKind::AucItem,    JobKind::BidForItem,
                                        JobKind::Thumbnail,  JobKind::PersonInfo,
                                        JobKind::BidForItem, JobKind::Login};
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < kinds.size(); ++i)
            scheduler.Submit(std::make_unique<ThreadCountingJob>(
                kinds[i], std::to_string(round) + "-" + std::to_string(i)));
    const std::size_t total = 3 * kinds.size();
    ASSERT_TRUE(dispatcher.runUntil(
        [&] {
            std::size_t n = 0;
            for (const auto& [kind, list] : runs.byKind) n += list.size();
            return n == total;
        },
        testing::kHang));
    // Twelve list jobs on at most two threads: most found a thread that had run one before.
    int reused = 0, listJobs = 0;
    for (const auto& [kind, list] : runs.byKind) {
        if (kind == JobKind::BidForItem) {
            // Two bids per round, six in all, each on a thread of its own that had run nothing
            // before.
            EXPECT_EQ(list, std::vector<int>(6, 1));
            continue;
        }
        for (int n : list) {
            ++listJobs;
            if (n > 1) ++reused;
        }
    }
    EXPECT_EQ(listJobs, 12);
    // With at most two threads, at most two list jobs can be a thread's first, so at least 10 of
    // 12 read more than 1.
    EXPECT_GE(reused, 10);
}

}  // namespace
}  // namespace sorvikan::net
