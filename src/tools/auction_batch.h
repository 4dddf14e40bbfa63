#pragma once

// Batches that take several auctions to the site one after another (watch-list registration,
// piracy reports): one job per auction under the progress window, each auction's outcome
// handed to a BatchResults as it comes, the auctions not reached marked at the end.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bidding/batch_report.h"
#include "core/site_config.h"
#include "net/connection_info.h"
#include "net/job_runner.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::tools {

struct BatchSubject {
    std::string auctionId;
    std::string Title;
};

std::vector<BatchSubject> batchSubjects(const std::vector<const core::AucItem*>& items);

// Where a batch's outcome goes: the result report of the GUI, a terminal. Called on the owner
// thread, in the order of the subjects.
class BatchResults {
public:
    virtual ~BatchResults() = default;

    // An auction whose job ran to its end: the page the site answered with (empty when none
    // came) and, when the job failed, its error text.
    virtual void addProcessed(std::string_view auctionId, std::string_view title,
                              std::string_view answerPage, std::string_view errorText) = 0;
    // An auction the batch did not reach, or stopped at.
    virtual void addInterrupted(std::string_view auctionId, std::string_view title) = 0;
    // After the last row.
    virtual void close() {}
};

// The result window's report.
class BatchReportResults : public BatchResults {
public:
    explicit BatchReportResults(bidding::BatchReport& report) : m_report(report) {}

    void addProcessed(std::string_view auctionId, std::string_view title,
                      std::string_view answerPage, std::string_view errorText) override {
        m_report.addProcessed(auctionId, title, answerPage, errorText);
    }
    void addInterrupted(std::string_view auctionId, std::string_view title) override {
        m_report.addInterrupted(auctionId, title);
    }
    void close() override { m_report.close(); }

private:
    bidding::BatchReport& m_report;
};

class AuctionBatch : public net::JobList {
public:
    // A fresh, not started job for one subject; null when none can be made.
    using JobFactory = std::function<std::unique_ptr<net::WorkerJob>(const BatchSubject&)>;

    AuctionBatch(std::vector<BatchSubject> subjects, JobFactory factory, BatchResults& results);

    std::size_t size() const { return m_subjects.size(); }
    // After the run: one outcome per auction processed (1 failed, 0 succeeded).
    const std::vector<int>& outcomes() const { return m_outcomes; }

    std::unique_ptr<net::WorkerJob> createJob(std::size_t index) override;
    void readJob(std::size_t index, net::WorkerJob& job) override;
    void finish(const std::vector<int>& outcomes) override;

private:
    std::vector<BatchSubject> m_subjects;
    JobFactory m_factory;
    BatchResults& m_results;
    std::vector<int> m_outcomes;
};

// The two batches of the auction list. The account must be signed in already: the jobs do not
// sign in themselves.
net::RunOutcome runWatchListRegistration(std::vector<BatchSubject> subjects,
                                         net::ConnectionInfo connection,
                                         const core::SiteConfig& site, net::JobProgress& progress,
                                         BatchResults& results);
net::RunOutcome runPirateReports(std::vector<BatchSubject> subjects, net::ConnectionInfo connection,
                                 const core::SiteConfig& site, net::JobProgress& progress,
                                 BatchResults& results);

}  // namespace sorvikan::tools
