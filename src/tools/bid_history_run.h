#pragma once

// The bid histories of several auctions, read one after another under the progress window for
// the detailed history and the bidder analysis.

#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/site_config.h"
#include "net/connection_info.h"
#include "net/job_runner.h"
#include "site/bid_history.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::tools {

struct BidHistoryRun {
    net::RunOutcome outcome = net::RunOutcome::Finished;
    // One per auction whose job ran to its end, in the order of the auctions; a failed job's
    // history keeps what its pages gave before the failure.
    std::vector<site::BidHistory> histories;
    // The auctions whose job failed, with the job's text (CP932).
    struct Failure {
        std::string auctionId;
        std::string error;
    };
    std::vector<Failure> failures;
};

BidHistoryRun runBidHistories(const std::vector<const core::AucItem*>& items,
                              net::ConnectionInfo connection, const core::SiteConfig& site,
                              net::JobProgress& progress,
                              std::shared_ptr<const core::Clock> clock = nullptr);

}  // namespace sorvikan::tools
