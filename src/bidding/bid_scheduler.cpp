#include "bidding/bid_scheduler.h"

#include <algorithm>
#include <map>

#include "bidding/bid_rules.h"
#include "bidding/bid_test_batch.h"
#include "bidding/second_ticker.h"
#include "core/clock.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/comm_scheduler.h"
#include "net/job_runner.h"
#include "net/job_status.h"
#include "site/bid_job.h"
#include "site/chain_estimate.h"

namespace sorvikan::bidding {

BidScheduler::BidScheduler(core::CVeltoDoc& doc, core::Clock& clock, BidJobs& jobs, JobSetup setup)
    : m_doc(doc),
      m_clock(clock),
      m_jobs(jobs),
      m_setup(std::move(setup)),
      m_login(doc, clock, jobs, m_setup),
      m_estimate(std::make_shared<site::ChainEstimate>()) {}

int BidScheduler::earlySeconds(std::size_t together) const {
    // Bids due together queue behind the limit of jobs at once: each round of them takes a
    // chain before the next can start.
    const std::size_t limit = net::CommScheduler::kDefaultLimit;
    const auto rounds =
        static_cast<std::int64_t>(std::max<std::size_t>(1, (together + limit - 1) / limit));
    const auto lead =
        m_estimate->chainLead(m_setup.site.itemPageHost()) * rounds + SecondTicker::kDefaultMargin;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(lead).count();
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 1, kMaxEarlySeconds));
}

LoginOutlook BidScheduler::loginOutlook(core::OleDate now) const {
    LoginOutlook outlook;
    const auto at = wholeSeconds(now);
    if (!at) return outlook;
    for (const core::AucItem* item : m_doc.auctions()) {
        if (item->isMarker() || item->BidPrice == 0 || !core::bidMayFire(item->BidValue)) continue;
        const auto end = wholeSeconds(item->EndTime);
        if (!end || *at > *end) continue;
        const std::int64_t opens = *end - item->BidTime;
        if (opens - *at <= LoginPolicy::kBidSoonSeconds) outlook.bidSoon = true;
        if (opens - *at <= LoginPolicy::kRenewAheadSeconds)
            outlook.latestNearWindowEnd =
                std::max(outlook.latestNearWindowEnd.value_or(*end), *end);
    }
    return outlook;
}

void BidScheduler::BidTick(std::vector<BidChange>* changes) {
    if (m_cancellingAll) return;
    const core::OleDate nowLocal = m_clock.nowLocal();
    const bool loginUsable = m_login.EnsureLogin(false, loginOutlook(nowLocal));
    // The present second once for the whole walk: it runs every second over every auction.
    const std::optional<std::int64_t> now = wholeSeconds(nowLocal);
    core::AuctionList& auctions = m_doc.auctions();
    std::vector<EarlyCandidate> early;
    for (std::size_t i = 0; i < auctions.size(); ++i) {
        core::AucItem& item = *auctions[i];
        // Without a reservation, or with its window still ahead, an auction needs neither a bid
        // nor a refresh after its end; most auctions of a long run are one or the other, and
        // this reads the fewest of their fields.
        if (item.BidPrice == 0) continue;
        // Nothing is sent again for a bid the site may have taken until a refresh tells.
        if (item.BidValue == core::BidStatus::OutcomeUnknown && !item.isMarker() &&
            item.AucItemValue != core::JobStatus::Running) {
            m_doc.startItemInfo(item);
            m_doc.redrawItem(item);
        }
        if (now) {
            const std::optional<std::int64_t> end = wholeSeconds(item.EndTime);
            const std::int64_t opens = end ? *end - std::max(item.BidTime, 0) : 0;
            if (end && *now < opens) {
                // Soon due: its chain may have to start now to be ready at its moment.
                if (loginUsable && *now >= opens - kMaxEarlySeconds && !item.isMarker() &&
                    IsBidDueAt(item, opens))
                    early.push_back({&item, opens});
                continue;
            }
        }
        if (item.isMarker()) continue;
        if (NeedsPostEndRefreshAt(item, now)) {
            m_doc.startItemInfo(item);
            m_doc.redrawItem(item);
        }
        if (!IsBidDueAt(item, now)) continue;
        if (changes) changes->push_back({&item, item.BidValue});
        if (!loginUsable) {
            item.setBidError(m_doc.loginMessage());
            m_doc.redrawItem(item);
        } else if (GroupAllowsBid(item, m_doc.userId())) {
            startReservedBid(item);
        } else {
            item.markWinLimitReached();
            m_doc.redrawItem(item);
        }
    }
    if (!early.empty() && now) startEarly(early, *now, changes);
}

void BidScheduler::startEarly(const std::vector<EarlyCandidate>& candidates, std::int64_t now,
                              std::vector<BidChange>* changes) {
    std::map<std::int64_t, std::size_t> together;
    for (const EarlyCandidate& candidate : candidates) ++together[candidate.opens];
    for (const EarlyCandidate& candidate : candidates) {
        if (now < candidate.opens - earlySeconds(together[candidate.opens])) continue;
        // A reservation the win limit stops is marked at its own moment, as ever.
        if (!GroupAllowsBid(*candidate.item, m_doc.userId())) continue;
        if (changes) changes->push_back({candidate.item, candidate.item->BidValue});
        startReservedBid(*candidate.item);
    }
}

void BidScheduler::startReservedBid(core::AucItem& item) {
    std::optional<site::BidMoment> moment;
    if (const auto end = item.EndTime.toTimeT()) {
        const auto endPoint = std::chrono::system_clock::from_time_t(*end);
        moment = site::BidMoment{
            &m_clock, endPoint - std::chrono::seconds(std::max(item.BidTime, 0)), endPoint};
    }
    submitBid(item, false, moment);
}

std::unique_ptr<site::BidJob> BidScheduler::makeBidJob(const core::AucItem& item, bool test) const {
    auto job =
        std::make_unique<site::BidJob>(m_setup.connection(m_doc.userId()), m_setup.site,
                                       item.AuctionId, m_doc.password(), item.BidPrice, test);
    job->setEstimate(m_estimate);
    return job;
}

void BidScheduler::StartBid(core::AucItem& item, bool test) {
    submitBid(item, test, std::nullopt);
}

void BidScheduler::submitBid(core::AucItem& item, bool test,
                             const std::optional<site::BidMoment>& moment) {
    if (m_doc.passwordUnreadable()) {
        // The protected text must never go out as the password.
        if (!test) {
            item.setBidError(core::text(core::TextId::PasswordUnreadable));
            m_doc.redrawItem(item);
        }
        return;
    }
    std::unique_ptr<site::BidJob> job = makeBidJob(item, test);
    if (moment) job->setMoment(*moment);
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
    BidTestBatch batch(bidTestSubjects(items), m_setup, m_doc.userId(), m_doc.password(),
                       m_estimate);
    net::RunList(batch.subjectCount(), batch, progress);
    return batch.report();
}

void BidScheduler::onBidEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    const auto* bid = dynamic_cast<const site::BidJob*>(&job);
    if (!bid) return;
    if (!job.IsCancelled() && bid->outcome() == site::BidJob::Outcome::SignedOut)
        m_login.markSessionLost();
    core::AucItem* item = m_doc.findAuction(bid->auctionId());
    if (!item) return;
    if (bid->isTest()) return;
    if (job.IsCancelled()) {
        // A bid that was stopped must not keep showing as running, nor read as placed, nor
        // fire again on its own.
        const core::BidStatus before = item->BidValue;
        net::settleCancelledBid(*item, scheduler);
        if (item->BidValue != before) m_doc.setModified();
        m_doc.redrawItem(*item);
        return;
    }
    m_doc.setModified();
    site::applyBidResult(*item, *bid);
    // The price, the highest bidder and a possibly extended end time are read right after
    // every bid; that refresh also decides a placed bid (reviewAfterRefresh).
    m_doc.startItemInfo(*item);
    m_doc.redrawItem(*item);
}

void BidScheduler::reviewAfterRefresh(core::AucItem& item) {
    const core::BidStatus before = item.BidValue;
    site::reviewBidAfterRefresh(item, m_doc.userId());
    if (item.BidValue != before) m_doc.setModified();
}

}  // namespace sorvikan::bidding
