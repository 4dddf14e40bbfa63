#include "net/job_runner.h"

#include "core/text_table.h"

namespace sorvikan::net {
namespace {

// Starts the job and waits for it through the window; the window hears of the job's pages and
// end from the job's thread, it never asks in steps.
RunOutcome startAndWait(WorkerJob& job, JobProgress& progress, bool showPages) {
    const auto showPage = [&] {
        if (showPages) progress.setText(core::textf(core::TextId::ProcessingPage, job.pageCount()));
    };
    if (job.IsStarted()) {
        // Nothing would report this one's end: it was started without the watch.
        showPage();
        job.Wait();
        return job.IsCancelled() ? RunOutcome::Stopped : RunOutcome::Finished;
    }
    JobWatch watch;
    job.watchWith(&watch);
    job.Start();  // a job whose thread could not start counts as ended with its error
    showPage();
    if (progress.waitForJob(watch, true, showPage)) {
        job.Wait();  // the job has told its end: only its thread's last steps are left
        // Its last page report may still wait in the window's queue behind the end.
        showPage();
        return job.IsCancelled() ? RunOutcome::Stopped : RunOutcome::Finished;
    }
    // The window must not close while the job still runs: its results and client die with it.
    job.Cancel();
    progress.setWaitCursor(true);
    progress.waitForJob(watch, false, {});
    job.Wait();
    progress.setWaitCursor(false);
    return RunOutcome::Stopped;
}

}  // namespace

bool JobProgress::waitForJob(JobWatch& watch, bool cancellable,
                             const std::function<void()>& onReport) {
    std::uint64_t seen = 0;
    for (;;) {
        if (cancellable && isCancelRequested()) return false;
        if (watch.hasEnded()) return true;
        seen = watch.waitForReport(seen);
        if (onReport) onReport();
    }
}

RunOutcome RunWithProgress(WorkerJob& job, JobProgress* progress, bool showPages) {
    if (!progress) {
        job.Start();  // a job whose thread could not start counts as ended with its error
        job.Wait();
        return job.IsCancelled() ? RunOutcome::Stopped : RunOutcome::Finished;
    }
    return startAndWait(job, *progress, showPages);
}

RunOutcome RunList(std::size_t count, JobList& list, JobProgress& progress) {
    const int total = static_cast<int>(count);
    progress.setRange(total);
    progress.setText(core::textf(core::TextId::ProgressCount, 0, total));
    std::vector<int> outcomes;
    outcomes.reserve(count);
    RunOutcome outcome = RunOutcome::Finished;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<WorkerJob> job = list.createJob(i);
        if (!job) {
            outcomes.push_back(1);
            continue;
        }
        outcome = startAndWait(*job, progress, false);
        progress.setText(core::textf(core::TextId::ProgressCount, static_cast<int>(i), total));
        progress.setPosition(static_cast<int>(i));
        if (outcome == RunOutcome::Stopped) break;
        outcomes.push_back(job->failed() ? 1 : 0);
        list.readJob(i, *job);
    }
    list.finish(outcomes);
    return outcome;
}

}  // namespace sorvikan::net
