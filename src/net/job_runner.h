#pragma once

// Dialog jobs run one at a time under a modal progress window instead of the scheduler; the
// front end supplies the window, the CLI prints.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/job_watch.h"
#include "net/worker_job.h"

namespace sorvikan::net {

class JobProgress {
public:
    virtual ~JobProgress() = default;

    virtual void setText(std::string text) = 0;  // CP932
    virtual void setRange(int count) = 0;
    virtual void setPosition(int position) = 0;
    // Asked by the blocking waitForJob below, before it waits and at each report of the job.
    virtual bool isCancelRequested() = 0;
    // Shown while a cancelled job winds down.
    virtual void setWaitCursor(bool on) { (void)on; }

    // Waits on the owner thread until the watched job has ended (true) or, when cancellable,
    // until the user asks to cancel (false, the job still running). onReport runs on the owner
    // thread after reports of the job (pages done); it may be empty. This default blocks the
    // thread: it suits a front end with nothing else to run meanwhile. A front end whose thread
    // also runs timers (the bid tick) waits in its own event loop instead, woken by the watch.
    virtual bool waitForJob(JobWatch& watch, bool cancellable,
                            const std::function<void()>& onReport);
};

// A progress that nobody watches and nobody stops: jobs and batches run under it to the end
// (the command-line tools, where the terminal's interrupt ends the whole program anyway).
class UnwatchedProgress : public JobProgress {
public:
    void setText(std::string) override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    bool isCancelRequested() override { return false; }
};

// Stopped: the job was cancelled, or the user cancelled the window.
enum class RunOutcome { Finished, Stopped };

// Starts a job that was never started and returns once its thread has ended, whatever the user
// does. Without a window it simply waits. With one it shows "%d ページ目を処理中" with the job's
// page count when showPages is set; a cancel from the window cancels the job and still waits.
RunOutcome RunWithProgress(WorkerJob& job, JobProgress* progress, bool showPages = true);

// The kind-specific parts of a batch: one job per subject.
class JobList {
public:
    virtual ~JobList() = default;

    // A fresh job for subject `index`; null when none can be made (counts as a failure).
    virtual std::unique_ptr<WorkerJob> createJob(std::size_t index) = 0;
    // Reads a job that ended without being stopped.
    virtual void readJob(std::size_t index, WorkerJob& job) = 0;
    // After the loop, with one outcome per subject handled (1 failed, 0 not); fewer outcomes
    // than subjects when the batch was stopped.
    virtual void finish(const std::vector<int>& outcomes) = 0;
};

// Runs the jobs of `count` subjects one after another under the window ("%d/%d" progress).
RunOutcome RunList(std::size_t count, JobList& list, JobProgress& progress);

}  // namespace sorvikan::net
