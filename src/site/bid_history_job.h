#pragma once

// The bid-history job: reads every page of an auction's detailed bid log into a BidHistory.

#include <memory>
#include <string>

#include "core/clock.h"
#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/bid_history.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::site {

class BidHistoryJob final : public net::WorkerJob {
public:
    // The clock gives the year of the log's dates, which the pages leave out; none reads the
    // system clock.
    BidHistoryJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId,
                  std::string title, std::string winner,
                  std::shared_ptr<const core::Clock> clock = nullptr);

    // Once the thread has ended; a failed job keeps the entries of the pages read before.
    const BidHistory& history() const { return m_history; }
    BidHistory takeHistory() { return std::move(m_history); }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    const std::shared_ptr<const core::Clock> m_clock;
    BidHistory m_history;
};

// The job for an auction of the list: its winner is the highest bidder once it has ended.
std::unique_ptr<BidHistoryJob> makeBidHistoryJob(
    net::ConnectionInfo connection, const core::SiteConfig& site, const core::AucItem& item,
    std::shared_ptr<const core::Clock> clock = nullptr);

}  // namespace sorvikan::site
