/*
 * Runs the bid test as a job list over copies of the auctions: bidTestSubjects takes each
 * auction's ID, title and reserved price, createJob makes a BidJob for a subject's auction and
 * price that shares the chain estimate, readJob adds the page each job reached, or its error, to
 * the report, and finish closes it. finish counts the outcomes it is given as the subjects that
 * ran.
 */
#include "bidding/bid_test_batch.h"

#include "core/auc_item.h"
#include "site/bid_job.h"

namespace sorvikan::bidding {

std::vector<BidTestSubject> bidTestSubjects(const std::vector<core::AucItem*>& items) {
    std::vector<BidTestSubject> subjects;
    subjects.reserve(items.size());
    for (const core::AucItem* item : items) {
        // Null entries are skipped, so a subject's index need not match the item's position in the
        // list.
        if (item) subjects.push_back({item->AuctionId, item->Title, item->BidPrice});
    }
    return subjects;
}

BidTestBatch::BidTestBatch(std::vector<BidTestSubject> subjects, const JobSetup& setup,
                           std::string userId, std::string_view password,
                           std::shared_ptr<site::ChainEstimate> estimate)
    : m_subjects(std::move(subjects)),
      m_setup(setup),
      m_userId(std::move(userId)),
      m_password(password),
      m_estimate(std::move(estimate)) {}

std::unique_ptr<net::WorkerJob> BidTestBatch::createJob(std::size_t index) {
    const BidTestSubject& subject = m_subjects.at(index);
    auto job = std::make_unique<site::BidJob>(m_setup.connection(m_userId), m_setup.site,
                                              subject.AuctionId, m_password.view(),
                                              subject.BidPrice, true);
    job->setEstimate(m_estimate);
    return job;
}

void BidTestBatch::readJob(std::size_t index, net::WorkerJob& job) {
    const BidTestSubject& subject = m_subjects.at(index);
    m_report.addProcessed(subject.AuctionId, subject.Title, job.pageText(),
                          job.failed() ? std::string_view(job.errorMessage()) : std::string_view());
}

void BidTestBatch::finish(const std::vector<int>& outcomes) {
    // Subjects from outcomes.size() on got no outcome: with 5 subjects and 3 outcomes, subjects 3
    // and 4 are listed as interrupted before the report is closed.
    for (std::size_t i = outcomes.size(); i < m_subjects.size(); ++i)
        m_report.addInterrupted(m_subjects[i].AuctionId, m_subjects[i].Title);
    m_report.close();
}

}  // namespace sorvikan::bidding
