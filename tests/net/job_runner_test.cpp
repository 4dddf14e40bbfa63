/*
 * Tests RunWithProgress and RunList against FakeJob workers that stay blocked on a shared Board
 * until the test releases them by name. FakeProgress records every text, range, position and
 * cursor change, and answers cancel requests through a callback that tests also use to release the
 * job at the right moment. LoopProgress stands in for a front end with its own event loop: it
 * waits by running a QueueDispatcher on the calling thread, and the job's reports reach it as
 * tasks posted to that queue. FakeList builds one job per index for RunList, optionally failing
 * one or returning no job, and records which jobs were created, read and finished.
 */
#include "net/job_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cp932.h"
#include "fake_job.h"
#include "net/queue_dispatcher.h"

namespace sorvikan::net {
namespace {

using testing::Board;
using testing::FakeJob;
using testing::FakeResult;
using testing::kHang;

// Texts are converted from CP932 to UTF-8 so tests can compare them with UTF-8 literals.
class FakeProgress : public JobProgress {
public:
    void setText(std::string text) override { texts.push_back(core::cp932::toUtf8(text)); }
    void setRange(int count) override { range = count; }
    void setPosition(int position) override { positions.push_back(position); }
    // With no callback set, cancel is never requested.
    bool isCancelRequested() override { return cancel && cancel(); }
    void setWaitCursor(bool on) override { cursor.push_back(on); }

    std::function<bool()> cancel;
    std::vector<std::string> texts;
    // -1 means setRange was never called.
    int range = -1;
    std::vector<int> positions;
    std::vector<bool> cursor;
};

TEST(RunWithProgress, WithoutWindowWaitsForTheEnd) {
    Board board;
    // Released up front, so the job never blocks; with no progress window the runner simply waits.
    board.releaseAll();
    FakeJob job(board, JobKind::VersionCheck, "", "v");
    EXPECT_EQ(RunWithProgress(job, nullptr), RunOutcome::Finished);
    EXPECT_TRUE(job.IsFinished());
}

TEST(RunWithProgress, ShowsThePageCount) {
    Board board;
    FakeResult result;
    result.pages = 3;
    FakeJob job(board, JobKind::BidHistory, "x", "x", result);
    FakeProgress progress;
    // The job ends only once the window has been asked, so the first text is the count of 0.
    progress.cancel = [&] {
        board.release("x");
        return false;
    };
    EXPECT_EQ(RunWithProgress(job, &progress), RunOutcome::Finished);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts[0], "0 ページ目を処理中");
    EXPECT_EQ(job.pageCount(), 3);
}

TEST(RunWithProgress, CancelFromTheWindowStopsTheJobAndWaitsForIt) {
    Board board;
    FakeJob job(board, JobKind::WatchListGet, "", "w");
    FakeProgress progress;
    // Cancel is reported once the job has started, which stops it before it reports any page.
    progress.cancel = [&] { return board.waitStarted(1); };
    EXPECT_EQ(RunWithProgress(job, &progress, false), RunOutcome::Stopped);
    EXPECT_TRUE(job.IsFinished());
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_TRUE(progress.texts.empty());
    // The wait cursor is turned on and then off exactly once around the stop.
    EXPECT_EQ(progress.cursor, (std::vector<bool>{true, false}));
}

// A front end that waits in an event loop of its own (the owner thread's queue), as the desktop
// window does: the job's reports must wake it, since it never asks the job in steps.
class LoopProgress : public JobProgress {
public:
    explicit LoopProgress(QueueDispatcher& loop) : m_loop(loop) {}

    void setText(std::string text) override { texts.push_back(core::cp932::toUtf8(text)); }
    void setRange(int) override {}
    void setPosition(int) override {}
    bool isCancelRequested() override {
        ADD_FAILURE() << "a front end with a loop is never asked in steps";
        return false;
    }
    void setWaitCursor(bool on) override { cursor.push_back(on); }
    bool waitForJob(JobWatch& watch, bool cancellable,
                    const std::function<void()>& onReport) override {
        ++waits;
        // The wake can be called from the job's thread, so it only posts work to the loop;
        // onReport is copied into each task, which may still be queued after this call returns.
        watch.setWake([this, onReport] {
            m_loop.post([onReport] {
                if (onReport) onReport();
            });
        });
        // runUntil also stops after kHang, so a job that never ends fails the test instead of
        // hanging it.
        const bool ended =
            m_loop.runUntil([&] { return watch.hasEnded() || (cancellable && cancel); }, kHang);
        // The wake is cleared before returning so the job thread stops posting into this loop.
        watch.setWake(nullptr);
        // False when the wait ended by timeout or by cancel before the job finished.
        return ended && watch.hasEnded();
    }

    bool cancel = false;
    int waits = 0;
    std::vector<std::string> texts;
    std::vector<bool> cursor;

private:
    QueueDispatcher& m_loop;
};

TEST(RunWithProgress, AFrontEndWithALoopRunsItsOwnWorkMeanwhileAndHearsTheEnd) {
    struct Case {
        const char* name;
        bool cancelFromTheLoop;
        RunOutcome outcome;
        int waits;
        std::vector<bool> cursor;
    };
    const std::vector<Case> cases = {
        {"the job ends", false, RunOutcome::Finished, 1, {}},
        {"the user cancels", true, RunOutcome::Stopped, 2, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        FakeResult result;
        result.pages = 2;
        FakeJob job(board, JobKind::WatchListGet, "", "w", result);
        QueueDispatcher loop;
        LoopProgress progress(loop);
        // Another thread's timer: its task must run on this thread while the runner waits, and
        // only then does the job go on (or the user cancel).
        std::thread::id tickRanOn;
        // Runs on another thread but posts its task to the loop, so the task must run on the
        // test's thread during RunWithProgress, as tickRanOn checks.
        std::thread timer([&] {
            board.waitStarted(1);
            loop.post([&] {
                tickRanOn = std::this_thread::get_id();
                if (c.cancelFromTheLoop)
                    progress.cancel = true;
                else
                    board.release("w");
            });
        });
        const RunOutcome outcome = RunWithProgress(job, &progress);
        timer.join();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(tickRanOn, std::this_thread::get_id());
        EXPECT_TRUE(job.IsFinished());
        EXPECT_EQ(job.IsCancelled(), c.cancelFromTheLoop);
        EXPECT_EQ(progress.waits, c.waits);
        EXPECT_EQ(progress.cursor, c.cursor);
        ASSERT_FALSE(progress.texts.empty());
        EXPECT_EQ(progress.texts.front(), "0 ページ目を処理中");
        if (!c.cancelFromTheLoop) {
            // With 2 pages and no cancel, the last report seen through the loop is the page count
            // of 2.
            EXPECT_EQ(progress.texts.back(), "2 ページ目を処理中");
        }
    }
}

TEST(RunWithProgress, WithoutALoopTheWindowIsAskedOnlyAtTheJobsReports) {
    Board board;
    FakeJob job(board, JobKind::VersionCheck, "", "v");
    FakeProgress progress;
    int asked = 0;
    progress.cancel = [&] {
        ++asked;
        return false;
    };
    // Held long enough for a wait in steps to ask several times.
    std::thread release([&] {
        board.waitStarted(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        board.release("v");
    });
    EXPECT_EQ(RunWithProgress(job, &progress, false), RunOutcome::Finished);
    release.join();
    EXPECT_EQ(asked, 2);  // before the wait, and at the end
}

// Returns no job at index noJobAt and a failing job at failAt; -1 disables either.
class FakeList : public JobList {
public:
    FakeList(Board& board, int failAt, int noJobAt)
        : m_board(board), m_failAt(failAt), m_noJobAt(noJobAt) {}

    std::unique_ptr<WorkerJob> createJob(std::size_t index) override {
        created.push_back(static_cast<int>(index));
        if (static_cast<int>(index) == m_noJobAt) return nullptr;
        FakeResult result;
        result.succeed = static_cast<int>(index) != m_failAt;
        return std::make_unique<FakeJob>(m_board, JobKind::WatchListAdd, std::to_string(index),
                                         std::to_string(index), result);
    }
    void readJob(std::size_t index, WorkerJob& job) override {
        // RunList must hand over each job only after it has finished.
        EXPECT_TRUE(job.IsFinished());
        read.push_back(static_cast<int>(index));
    }
    void finish(const std::vector<int>& outcomes) override {
        ++finishes;
        finished = outcomes;
    }

    std::vector<int> created, read, finished;
    int finishes = 0;

private:
    Board& m_board;
    int m_failAt, m_noJobAt;
};

TEST(RunList, RunsEachSubjectAndReportsOutcomes) {
    struct Case {
        const char* name;
        int failAt, noJobAt, cancelAt;
        RunOutcome outcome;
        std::vector<int> created, read, outcomes;
        std::vector<std::string> texts;
        std::vector<int> positions;
    };
    // Outcome 0 is success and 1 failure. Text "0/3" appears twice before the first job, then one
    // per finished job. A subject without a job counts as failed but gets no text or position, so
    // the "1/3" and position 1 are missing. A cancel during job 1 leaves only job 0's outcome.
    const std::vector<Case> cases = {
        {"all run",
         1,
         -1,
         -1,
         RunOutcome::Finished,
         {0, 1, 2},
         {0, 1, 2},
         {0, 1, 0},
         {"0/3", "0/3", "1/3", "2/3"},
         {0, 1, 2}},
        {"cancel during the second",
         -1,
         -1,
         1,
         RunOutcome::Stopped,
         {0, 1},
         {0},
         {0},
         {"0/3", "0/3", "1/3"},
         {0, 1}},
        {"a subject without a job fails",
         -1,
         1,
         -1,
         RunOutcome::Finished,
         {0, 1, 2},
         {0, 2},
         {0, 1, 0},
         {"0/3", "0/3", "2/3"},
         {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.releaseAll();
        FakeList list(board, c.failAt, c.noJobAt);
        FakeProgress progress;
        // Cancel turns true once the job for cancelAt has been created; -1 never matches.
        progress.cancel = [&] {
            return !list.created.empty() && list.created.back() == c.cancelAt;
        };
        EXPECT_EQ(RunList(3, list, progress), c.outcome);
        EXPECT_EQ(progress.range, 3);
        EXPECT_EQ(list.created, c.created);
        EXPECT_EQ(list.read, c.read);
        // finish is called once even when the run is stopped.
        EXPECT_EQ(list.finishes, 1);
        EXPECT_EQ(list.finished, c.outcomes);
        EXPECT_EQ(progress.texts, c.texts);
        EXPECT_EQ(progress.positions, c.positions);
        // Every job was destroyed after its thread ended, the stopped one included.
        EXPECT_EQ(board.destroyed().size(),
                  c.read.size() + (c.outcome == RunOutcome::Stopped ? 1u : 0u));
    }
}

}  // namespace
}  // namespace sorvikan::net
