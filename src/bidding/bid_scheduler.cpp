#include "bidding/bid_scheduler.h"

#include <algorithm>
#include <map>
#include <utility>

#include "bidding/bid_rules.h"
#include "bidding/bid_test_batch.h"
#include "bidding/second_ticker.h"
#include "bidding/warm_up_plan.h"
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

namespace {

// What one reservation asks of the login at the second `at`; end is its end time in seconds.
void addToOutlook(LoginOutlook& outlook, const core::AucItem& item, std::int64_t at,
                  std::optional<std::int64_t> end) {
    if (item.BidPrice == 0 || !core::bidMayFire(item.BidValue) || !end || at > *end) return;
    const std::int64_t opens = *end - item.BidTime;
    // The marker test last: it reads another part of the item, and most reservations of a long
    // run are far off.
    if (opens - at > LoginPolicy::kRenewAheadSeconds && opens - at > LoginPolicy::kBidSoonSeconds)
        return;
    if (item.isMarker()) return;
    if (opens - at <= LoginPolicy::kBidSoonSeconds) outlook.bidSoon = true;
    if (opens - at <= LoginPolicy::kRenewAheadSeconds)
        outlook.latestNearWindowEnd = std::max(outlook.latestNearWindowEnd.value_or(*end), *end);
}

// How far ahead a window may open and still matter to a tick (the login outlook's reach), with
// room for the rounding of end times to whole seconds.
constexpr double kFarSeconds =
    static_cast<double>(std::max(LoginPolicy::kRenewAheadSeconds, LoginPolicy::kBidSoonSeconds)) +
    2.0;

// A reservation whose window opens so far ahead that the tick has nothing to do for it, judged
// on the end time in days: for a date after the format's origin, its days times the seconds of
// a day lie within half a second of its whole seconds, so the rounding is left to the few
// reservations that are near.
bool farAhead(const core::AucItem& item, std::int64_t now) {
    if (item.BidValue == core::BidStatus::OutcomeUnknown || !item.EndTime.isValid()) return false;
    const double days = item.EndTime.value();
    if (!(days > 0.0 && days < 1e6)) return false;
    return days * 86400.0 - std::max(item.BidTime, 0) - static_cast<double>(now) > kFarSeconds;
}

}  // namespace

LoginOutlook BidScheduler::loginOutlook(core::OleDate now) const {
    LoginOutlook outlook;
    const auto at = wholeSeconds(now);
    if (!at) return outlook;
    for (const core::AucItem* item : m_doc.auctions())
        addToOutlook(outlook, *item, *at, wholeSeconds(item->EndTime));
    return outlook;
}

void BidScheduler::BidTick(std::vector<BidChange>* changes) {
    if (m_cancellingAll) return;
    // The present second once for the whole walk: it runs every second over every auction.
    const std::optional<std::int64_t> now = wholeSeconds(m_clock.nowLocal());
    // One walk over the list gathers what the login must provide and the few auctions the step
    // has to look at closer: those whose window has opened or opens within an early start (or
    // whose times are unknown), and bids whose outcome a refresh has yet to decide. Without a
    // reservation, or with its window still ahead, an auction needs neither a bid nor a refresh
    // after its end; most auctions of a long run are one or the other, and this reads the
    // fewest of their fields.
    LoginOutlook outlook;
    m_nearAuctions.clear();
    std::optional<WarmUpPlan> warm;
    if (now && WarmUpPlan::due(*now, m_lastWarm ? &*m_lastWarm : nullptr))
        warm.emplace(m_setup.site, *now);
    for (core::AucItem* item : m_doc.auctions()) {
        if (item->BidPrice == 0 || (now && farAhead(*item, *now))) continue;
        const std::optional<std::int64_t> end = wholeSeconds(item->EndTime);
        if (now) addToOutlook(outlook, *item, *now, end);
        if (item->BidValue == core::BidStatus::OutcomeUnknown || !now || !end ||
            *now >= *end - std::max(item->BidTime, 0) - kMaxEarlySeconds)
            m_nearAuctions.push_back(item);
        else if (warm)
            warm->consider(*item, *end - std::max(item->BidTime, 0));
    }
    if (warm && !warm->empty()) {
        warm->addFormHosts(*m_estimate);
        m_lastWarm = now;
        m_jobs.warmUp(m_doc.userId(), warm->addresses(), warm->clients(WarmUpPlan::kMostClients));
    }
    const bool loginUsable = m_login.EnsureLogin(false, outlook);
    std::vector<EarlyCandidate> early;
    for (core::AucItem* near : m_nearAuctions) {
        core::AucItem& item = *near;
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
            m_dueWaitsForLogin = true;
            // Kept with the list: a restart must show why this bid did not go out. The same
            // reason again on the next tick (the login still failing) is no change.
            const core::BidStatus was = item.BidValue;
            const std::string wasMessage = item.BidMsg;
            item.setBidError(m_doc.loginMessage());
            if (item.BidValue != was || item.BidMsg != wasMessage) m_doc.setModified();
            m_doc.redrawItem(item);
        } else if (GroupAllowsBid(item, m_doc.userId())) {
            startReservedBid(item);
        } else {
            item.markWinLimitReached();
            m_doc.setModified();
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
            m_doc.setModified();
            m_doc.redrawItem(item);
        }
        return;
    }
    std::unique_ptr<site::BidJob> job = makeBidJob(item, test);
    if (moment) job->setMoment(*moment);
    if (!test) {
        // Saved as running: a program cut off now must not send this bid again after a restart
        // before a refresh has told whether the site took it.
        item.BidValue = core::BidStatus::Running;
        m_doc.setModified();
    }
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
    const bool signedOut = !job.IsCancelled() && bid->outcome() == site::BidJob::Outcome::SignedOut;
    core::AucItem* item = m_doc.findAuction(bid->auctionId());
    if (!item || bid->isTest()) {
        if (signedOut) sessionLost(false);
        return;
    }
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
    // After the result, so that the new login starts with the reservation as it now stands.
    if (signedOut) sessionLost(!bid->isTest());
    // The price, the highest bidder and a possibly extended end time are read right after
    // every bid; that refresh also decides a placed bid (reviewAfterRefresh).
    m_doc.startItemInfo(*item);
    m_doc.redrawItem(*item);
}

void BidScheduler::onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    m_login.onLoginEnded(job, scheduler);
    if (job.IsCancelled() || m_doc.loginState() != core::LoginPhase::LoggedIn) return;
    if (std::exchange(m_dueWaitsForLogin, false) && m_stepRequest) m_stepRequest();
}

void BidScheduler::sessionLost(bool bidWaits) {
    m_login.markSessionLost();
    m_dueWaitsForLogin = m_dueWaitsForLogin || bidWaits;
    // Every second counts inside a bid's window: the login starts now rather than at the next
    // tick. A login already under way is left to end.
    if (!m_cancellingAll) m_login.EnsureLogin(false, loginOutlook(m_clock.nowLocal()));
}

void BidScheduler::reviewAfterRefresh(core::AucItem& item) {
    const core::BidStatus before = item.BidValue;
    site::reviewBidAfterRefresh(item, m_doc.userId());
    if (item.BidValue != before) m_doc.setModified();
}

}  // namespace sorvikan::bidding
