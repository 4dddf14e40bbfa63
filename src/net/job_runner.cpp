#include "net/job_runner.h"

#include "core/text_table.h"

namespace sorvikan::net {
namespace {

RunOutcome poll(WorkerJob& job, JobProgress& progress, bool showPages) {
    for (;;) {
        if (showPages) progress.setText(core::textf(core::TextId::ProcessingPage, job.pageCount()));
        if (progress.isCancelRequested()) break;
        if (job.Wait(kProgressPoll))
            return job.IsCancelled() ? RunOutcome::Stopped : RunOutcome::Finished;
    }
    // The window must not close while the job still runs: its results and client die with it.
    job.Cancel();
    progress.setWaitCursor(true);
    job.Wait();
    progress.setWaitCursor(false);
    return RunOutcome::Stopped;
}

}  // namespace

RunOutcome RunWithProgress(WorkerJob& job, JobProgress* progress, bool showPages) {
    job.Start();  // a job whose thread could not start counts as ended with its error
    if (!progress) {
        job.Wait();
        return job.IsCancelled() ? RunOutcome::Stopped : RunOutcome::Finished;
    }
    return poll(job, *progress, showPages);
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
        job->Start();
        outcome = poll(*job, progress, false);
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
