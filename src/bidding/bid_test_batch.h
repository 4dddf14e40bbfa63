#pragma once

// The bid test as a batch: one test bid per auction, run one after another under the progress
// window, each reaching the site's preview and placing nothing. The pages reached go into the
// result report.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bidding/batch_report.h"
#include "bidding/bid_jobs.h"
#include "net/job_runner.h"
#include "site/secret_string.h"

namespace sorvikan::core {
class AucItem;
}
namespace sorvikan::site {
class ChainEstimate;
}

namespace sorvikan::bidding {

// What the batch needs of an auction, taken when it starts: the list may change while the
// window is open, and no item is touched.
struct BidTestSubject {
    std::string AuctionId;
    std::string Title;
    std::int32_t BidPrice = 0;
};

std::vector<BidTestSubject> bidTestSubjects(const std::vector<core::AucItem*>& items);

class BidTestBatch final : public net::JobList {
public:
    // The estimate, when given, learns from the tests' chains.
    BidTestBatch(std::vector<BidTestSubject> subjects, const JobSetup& setup, std::string userId,
                 std::string_view password,
                 std::shared_ptr<site::ChainEstimate> estimate = nullptr);

    std::size_t subjectCount() const { return m_subjects.size(); }
    // The report, complete once the runner has called finish.
    const std::string& report() const { return m_report.text(); }

    std::unique_ptr<net::WorkerJob> createJob(std::size_t index) override;
    void readJob(std::size_t index, net::WorkerJob& job) override;
    void finish(const std::vector<int>& outcomes) override;

private:
    const std::vector<BidTestSubject> m_subjects;
    const JobSetup& m_setup;
    const std::string m_userId;
    const site::SecretString m_password;
    BatchReport m_report;
    std::shared_ptr<site::ChainEstimate> m_estimate;
};

}  // namespace sorvikan::bidding
