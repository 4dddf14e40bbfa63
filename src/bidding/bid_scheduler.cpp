#include "bidding/bid_scheduler.h"

#include "bidding/bid_rules.h"
#include "bidding/bid_test_batch.h"
#include "core/clock.h"
#include "core/velto_doc.h"
#include "net/job_runner.h"
#include "net/job_status.h"
#include "site/bid_job.h"

namespace sorvikan::bidding {

BidScheduler::BidScheduler(core::CVeltoDoc& doc, const core::Clock& clock, BidJobs& jobs,
                           JobSetup setup)
    : m_doc(doc),
      m_clock(clock),
      m_jobs(jobs),
      m_setup(std::move(setup)),
      m_login(doc, clock, jobs, m_setup) {}

void BidScheduler::BidTick() {
    if (m_cancellingAll) return;
    const bool loginUsable = EnsureLogin(false);
    const core::OleDate now = m_clock.nowLocal();
    core::AuctionList& auctions = m_doc.auctions();
    for (std::size_t i = 0; i < auctions.size(); ++i) {
        core::AucItem& item = *auctions[i];
        if (item.isMarker()) continue;
        if (NeedsPostEndRefresh(item, now)) {
            m_doc.startItemInfo(item);
            m_doc.redrawItem(item);
        }
        if (!IsBidDue(item, now)) continue;
        if (!loginUsable) {
            item.setBidError(m_doc.LoginMessage);
            m_doc.redrawItem(item);
        } else if (GroupAllowsBid(item, m_doc.UserId)) {
            StartBid(item, false);
        } else {
            item.markWinLimitReached();
            m_doc.redrawItem(item);
        }
    }
}

std::unique_ptr<site::BidJob> BidScheduler::makeBidJob(const core::AucItem& item, bool test) const {
    return std::make_unique<site::BidJob>(m_setup.connection(m_doc.UserId), m_setup.site,
                                          item.AuctionId, m_doc.Password, item.BidPrice, test);
}

void BidScheduler::StartBid(core::AucItem& item, bool test) {
    std::unique_ptr<site::BidJob> job = makeBidJob(item, test);
    if (!test) item.BidValue = core::BidStatus::Running;
    m_jobs.submit(std::move(job));
    m_doc.redrawItem(item);
}

void BidScheduler::BidNow(const std::vector<core::AucItem*>& items) {
    EnsureLogin(false);
    for (core::AucItem* item : items) {
        if (item) StartBid(*item, false);
    }
}

std::string BidScheduler::BidTest(const std::vector<core::AucItem*>& items,
                                  net::JobProgress& progress) {
    EnsureLogin(false);
    BidTestBatch batch(bidTestSubjects(items), m_setup, m_doc.UserId, m_doc.Password);
    net::RunList(batch.subjectCount(), batch, progress);
    return batch.report();
}

void BidScheduler::onBidEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    const auto* bid = dynamic_cast<const site::BidJob*>(&job);
    if (!bid) return;
    core::AucItem* item = m_doc.findAuction(bid->auctionId());
    if (!item) return;
    if (bid->isTest()) return;
    if (job.IsCancelled()) {
        // A bid that was stopped must not keep showing as running, nor read as placed.
        const core::BidStatus before = item->BidValue;
        net::settleCancelledBid(*item, scheduler);
        if (item->BidValue != before) m_doc.setModified();
        m_doc.redrawItem(*item);
        return;
    }
    m_doc.setModified();
    site::applyBidResult(*item, *bid);
    // The price, the highest bidder and a possibly extended end time are read right after
    // every bid.
    m_doc.startItemInfo(*item);
    m_doc.redrawItem(*item);
}

}  // namespace sorvikan::bidding
