/*
 * Runs one site job per auction through net::RunList, with AuctionBatch serving as the job list.
 * RunList asks createJob for each index in turn and hands each finished job to readJob, which
 * writes the auction's row to BatchResults. It then calls finish with the outcomes, and finish
 * marks the subjects never reached as interrupted before closing the results. The two run
 * functions differ only in the job their factory makes.
 */
#include "tools/auction_batch.h"

#include <utility>

#include "core/auc_item.h"
#include "core/text_table.h"
#include "site/pirate_report_job.h"
#include "site/watch_list_jobs.h"

namespace sorvikan::tools {

std::vector<BatchSubject> batchSubjects(const std::vector<const core::AucItem*>& items) {
    std::vector<BatchSubject> subjects;
    subjects.reserve(items.size());
    // Every pointer must be non-null. Only the ID and title are copied, so the subjects do not
    // depend on the items afterwards.
    for (const core::AucItem* item : items) subjects.push_back({item->AuctionId, item->Title});
    return subjects;
}

AuctionBatch::AuctionBatch(std::vector<BatchSubject> subjects, JobFactory factory,
                           BatchResults& results)
    : m_subjects(std::move(subjects)), m_factory(std::move(factory)), m_results(results) {}

std::unique_ptr<net::WorkerJob> AuctionBatch::createJob(std::size_t index) {
    const BatchSubject& subject = m_subjects[index];
    // The factory may return null. In that case the row is written here, because readJob is never
    // called for it.
    std::unique_ptr<net::WorkerJob> job = m_factory(subject);
    // The runner counts such an auction as failed without asking us to read it; its row must
    // still say so, or the report would leave it out.
    if (!job)
        m_results.addProcessed(subject.auctionId, subject.Title, {},
                               core::text(core::TextId::CannotStartJob));
    return job;
}

void AuctionBatch::readJob(std::size_t index, net::WorkerJob& job) {
    const BatchSubject& subject = m_subjects[index];
    // A job that succeeded passes an empty error text, which is how a row tells success from
    // failure.
    m_results.addProcessed(
        subject.auctionId, subject.Title, job.pageText(),
        job.failed() ? std::string_view(job.errorMessage()) : std::string_view());
}

void AuctionBatch::finish(const std::vector<int>& outcomes) {
    m_outcomes = outcomes;
    // outcomes has one entry per auction processed. With 5 subjects and 3 outcomes, subjects 3 and
    // 4 get interrupted rows, and close follows the last row.
    for (std::size_t i = outcomes.size(); i < m_subjects.size(); ++i)
        m_results.addInterrupted(m_subjects[i].auctionId, m_subjects[i].Title);
    m_results.close();
}

net::RunOutcome runWatchListRegistration(std::vector<BatchSubject> subjects,
                                         net::ConnectionInfo connection,
                                         const core::SiteConfig& site, net::JobProgress& progress,
                                         BatchResults& results) {
    // The factory captures connection and site by reference. That holds because RunList has
    // returned before this function ends.
    AuctionBatch batch(
        std::move(subjects),
        [&](const BatchSubject& subject) -> std::unique_ptr<net::WorkerJob> {
            return std::make_unique<site::WatchListAddJob>(connection, site, subject.auctionId);
        },
        results);
    return net::RunList(batch.size(), batch, progress);
}

net::RunOutcome runPirateReports(std::vector<BatchSubject> subjects, net::ConnectionInfo connection,
                                 const core::SiteConfig& site, net::JobProgress& progress,
                                 BatchResults& results) {
    AuctionBatch batch(
        std::move(subjects),
        [&](const BatchSubject& subject) -> std::unique_ptr<net::WorkerJob> {
            return std::make_unique<site::PirateReportJob>(connection, site, subject.auctionId);
        },
        results);
    return net::RunList(batch.size(), batch, progress);
}

}  // namespace sorvikan::tools
