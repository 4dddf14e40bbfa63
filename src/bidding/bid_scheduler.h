#pragma once

// The bid scheduler: turns reservations into bids. It has no thread and no timer of its own;
// the front end calls BidTick once a second on the owner thread (SecondTicker aligns the calls
// to the clock's seconds) and forwards the ends of login and bid jobs here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bidding/bid_jobs.h"
#include "bidding/login_policy.h"
#include "core/job_status.h"
#include "core/ole_date.h"

namespace sorvikan::core {
class AucItem;
class Clock;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::net {
class CommScheduler;
class JobProgress;
class WorkerJob;
}  // namespace sorvikan::net

namespace sorvikan::site {
class BidJob;
class ChainEstimate;
struct BidMoment;
}  // namespace sorvikan::site

namespace sorvikan::bidding {

class BidScheduler {
public:
    // A reservation's chain starts this long before its moment at most.
    static constexpr int kMaxEarlySeconds = 2;

    // doc, clock and jobs must outlive the scheduler and every bid job it makes: the bid jobs
    // wait on the clock for their moments.
    BidScheduler(core::CVeltoDoc& doc, core::Clock& clock, BidJobs& jobs, JobSetup setup);

    const JobSetup& jobSetup() const { return m_setup; }
    void setJobSetup(JobSetup setup) { m_setup = std::move(setup); }

    // While every job is being cancelled the tick does nothing.
    void setCancellingAll(bool on) { m_cancellingAll = on; }
    bool cancellingAll() const { return m_cancellingAll; }

    // --- Login ---
    bool EnsureLogin(bool force) { return m_login.EnsureLogin(force); }
    // A login that ends signed in while a due reservation waited for it asks for a step at
    // once (setStepRequest): the reservation need not wait for the next second.
    void onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler);
    // The site showed the sign-in page instead of the page asked for: the login is renewed at
    // once, not at the next tick. `bidWaits`: a bid met it, so its reservation waits.
    void sessionLost(bool bidWaits);
    // Owner thread: called when a scheduler step should run before the next second (a login
    // that a due reservation waited for has ended). The front end runs its tick's bid step
    // soon after, never from inside this call.
    void setStepRequest(std::function<void()> request) { m_stepRequest = std::move(request); }

    // --- Bids ---
    // An auction whose bid status a tick set, with the status it had before.
    struct BidChange {
        core::AucItem* item;
        core::BidStatus before;
    };

    // One scheduler step: keeps the login usable, refreshes reserved auctions whose end has
    // passed, and starts a bid for every reservation whose moment has come, within the group
    // win limits. Never blocks and never asks the user anything. With changes, every bid
    // status the step sets is noted there (so that a front end need not copy every auction's
    // status each second to find what the step did).
    //
    // A reservation's bid starts as early as its chain is expected to take (at most
    // kMaxEarlySeconds before its moment, earlier when many are due together and must queue),
    // and its job holds the final request so that it reaches the site at the moment itself.
    void BidTick(std::vector<BidChange>* changes = nullptr);

    // How long bids take here, learnt from every bid and bid test.
    site::ChainEstimate& chainEstimate() { return *m_estimate; }
    const site::ChainEstimate& chainEstimate() const { return *m_estimate; }
    // How many seconds before its moment a reservation's bid starts when `together` are due in
    // the same second.
    int earlySeconds(std::size_t together) const;

    // Creates the item's bid job with the account and the reserved amount and submits it; a
    // real bid first shows as running.
    void StartBid(core::AucItem& item, bool test);

    // Immediate bids on the items, whatever their moments, limits or prices; a login that is
    // due is started first but not waited for.
    void BidNow(const std::vector<core::AucItem*>& items);

    // The bid test: each item's bid taken to the site's preview, one after another under the
    // window, outside the communication scheduler. Returns the result report (CP932 HTML); no
    // item changes.
    std::string BidTest(const std::vector<core::AucItem*>& items, net::JobProgress& progress);

    // Owner thread, once the bid job's thread has ended: the outcome goes into the item, which
    // is then refreshed from the site. A result for a removed item is dropped.
    void onBidEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler);

    // Owner thread, after a successful refresh of the item: a placed bid, or one whose outcome
    // was unknown, is decided from what the site now shows.
    void reviewAfterRefresh(core::AucItem& item);

    // What the reservations ahead ask of the login at this moment.
    LoginOutlook loginOutlook(core::OleDate now) const;
    LoginPolicy& login() { return m_login; }

    // A bid job for the item as it stands now.
    std::unique_ptr<site::BidJob> makeBidJob(const core::AucItem& item, bool test) const;

private:
    // A reservation whose window opens within kMaxEarlySeconds.
    struct EarlyCandidate {
        core::AucItem* item;
        std::int64_t opens;  // whole local seconds
    };
    void startEarly(const std::vector<EarlyCandidate>& candidates, std::int64_t now,
                    std::vector<BidChange>* changes);
    // A reservation's bid, timed to land at its window's opening second.
    void startReservedBid(core::AucItem& item);
    void submitBid(core::AucItem& item, bool test, const std::optional<site::BidMoment>& moment);

    core::CVeltoDoc& m_doc;
    core::Clock& m_clock;
    BidJobs& m_jobs;
    JobSetup m_setup;
    LoginPolicy m_login;
    std::shared_ptr<site::ChainEstimate> m_estimate;
    bool m_cancellingAll = false;
    // When connections were last opened ahead of bids due soon (WarmUpPlan).
    std::optional<std::int64_t> m_lastWarm;
    // The tick's auctions whose window has opened; kept so that a tick allocates nothing.
    std::vector<core::AucItem*> m_nearAuctions;
    // A due reservation could not start for want of a login.
    bool m_dueWaitsForLogin = false;
    std::function<void()> m_stepRequest;
};

}  // namespace sorvikan::bidding
