/*
 * Reads the bid histories of several auctions through net::RunList, with one BidHistoryJob per
 * auction. HistoryList copies what each job needs from the items when it is built, and creates
 * each index's job on demand. As each job ends, HistoryList appends the job's history to the
 * shared BidHistoryRun and, when the job failed, also a failure with the job's key and message.
 * runBidHistories then records the run's outcome beside them.
 */
#include "tools/bid_history_run.h"

#include <utility>

#include "core/auc_item.h"
#include "site/bid_history_job.h"

namespace sorvikan::tools {

namespace {

class HistoryList : public net::JobList {
public:
    HistoryList(const std::vector<const core::AucItem*>& items, net::ConnectionInfo connection,
                const core::SiteConfig& site, std::shared_ptr<const core::Clock> clock,
                BidHistoryRun& run)
        : m_connection(std::move(connection)), m_site(site), m_clock(std::move(clock)), m_run(run) {
        // Taken now: the list may lose an auction while the window is open (a job's end runs
        // meanwhile), and the batch must not read it then.
        for (const core::AucItem* item : items)
            m_subjects.push_back(
                {item->AuctionId, item->Title, item->Ended ? item->HighestBidder : std::string()});
    }

    std::unique_ptr<net::WorkerJob> createJob(std::size_t index) override {
        const Subject& s = m_subjects[index];
        // The winner is the highest bidder for an ended auction and empty for one still running.
        return std::make_unique<site::BidHistoryJob>(m_connection, m_site, s.auctionId, s.title,
                                                     s.winner, m_clock);
    }
    void readJob(std::size_t, net::WorkerJob& job) override {
        // The cast holds because createJob makes only BidHistoryJob objects.
        auto& history = static_cast<site::BidHistoryJob&>(job);
        if (history.failed()) m_run.failures.push_back({history.key(), history.errorMessage()});
        // The history is taken even from a failed job, so it keeps whatever its pages gave.
        m_run.histories.push_back(history.takeHistory());
    }
    // Nothing is left to do here: readJob has already filed every processed auction.
    void finish(const std::vector<int>&) override {}

private:
    struct Subject {
        std::string auctionId;
        std::string title;
        std::string winner;  // the highest bidder of an ended auction
    };
    std::vector<Subject> m_subjects;
    net::ConnectionInfo m_connection;
    // The site is held by reference; runBidHistories keeps it alive until RunList returns.
    const core::SiteConfig& m_site;
    std::shared_ptr<const core::Clock> m_clock;
    BidHistoryRun& m_run;
};

}  // namespace

BidHistoryRun runBidHistories(const std::vector<const core::AucItem*>& items,
                              net::ConnectionInfo connection, const core::SiteConfig& site,
                              net::JobProgress& progress,
                              std::shared_ptr<const core::Clock> clock) {
    BidHistoryRun run;
    HistoryList list(items, std::move(connection), site, std::move(clock), run);
    // items.size() equals the subject count, because the constructor copies one subject per item.
    run.outcome = net::RunList(items.size(), list, progress);
    return run;
}

}  // namespace sorvikan::tools
