/*
 * Turns the document's requests into worker jobs on the communication scheduler and applies their
 * ends on the owner thread, to the auction or seller they name, before the listener hears of them.
 * Every job is stamped with the list generation it started under; contentsReplaced cancels
 * everything and moves the generation on, so late ends of the old list are dropped. The bid
 * scheduler uses this object as its BidJobs port and is told of login and bid ends.
 */
#include "bidding/document_jobs.h"

#include "core/settings.h"
#include "core/velto_doc.h"
#include "net/job_status.h"
#include "site/chain_estimate.h"
#include "site/item_info_job.h"
#include "site/person_info_job.h"
#include "site/thumbnail_job.h"
#include "site/thumbnail_options.h"

namespace sorvikan::bidding {

DocumentJobs::DocumentJobs(core::CVeltoDoc& doc, net::Dispatcher& dispatcher,
                           DocumentJobsServices services)
    : m_doc(doc),
      m_services(std::move(services)),
      m_scheduler(std::make_unique<net::CommScheduler>(dispatcher, *this)) {
    // Without a given clock the system clock is used; it is kept in m_services so that the bid
    // scheduler and item info jobs share it.
    if (!m_services.clock) m_services.clock = std::make_shared<core::SystemClock>();
    // Built only after the clock is settled, since it keeps a reference to *m_services.clock,
    // which m_services keeps alive for this object's life.
    m_bids = std::make_unique<BidScheduler>(
        m_doc, *m_services.clock, *this,
        JobSetup{m_services.clients, m_services.activityLog, m_services.site,
                 m_services.previousSignIn, m_services.answerDates});
    m_doc.setJobs(this);
}

DocumentJobs::~DocumentJobs() {
    m_doc.setJobs(nullptr);
    // The scheduler joins its running jobs; ends still queued on the dispatcher are ignored.
    m_scheduler.reset();
}

net::ConnectionInfo DocumentJobs::connection() const {
    return {m_services.clients, m_doc.userId(), m_services.activityLog, m_services.answerDates};
}

void DocumentJobs::cancelAll() {
    // The tick must not start new bids while everything is being stopped: it is held until
    // the last stopped job has ended (onJobCountsChanged).
    m_bids->setCancellingAll(true);
    m_scheduler->CancelAll([this](const net::WorkerJob& dropped) {
        // A dropped job with an empty key names no auction or seller and is ignored.
        if (dropped.key().empty()) return;
        if (dropped.kind() == net::JobKind::PersonInfo) {
            // The same seller may sit in all three lists; each copy still marked running goes back
            // to done with its message cleared.
            for (auto kind : {core::PersonListKind::Sellers, core::PersonListKind::Favourites,
                              core::PersonListKind::Blacklist}) {
                core::Person* person = m_doc.personList(kind).find(dropped.key());
                if (person && person->PersonInfoValue == core::JobStatus::Running) {
                    person->PersonInfoValue = core::JobStatus::Done;
                    person->PersonInfoMsg.clear();
                }
            }
            return;
        }
        if (core::AucItem* item = m_doc.auctions().find(dropped.key())) {
            // The status before is kept so that the document is marked modified only when
            // resetting the dropped job changed it.
            const core::BidStatus before = item->BidValue;
            net::resetForDroppedJob(*item, dropped.kind());
            // A stopped reservation stays stopped after a restart.
            if (item->BidValue != before) m_doc.setModified();
        }
    });
    // With nothing running the hold is lifted here at once; otherwise onJobCountsChanged lifts it
    // when the running count reaches zero.
    if (m_scheduler->runningCount() == 0) m_bids->setCancellingAll(false);
}

void DocumentJobs::contentsReplaced() {
    cancelAll();
    // The generation moves on after cancelAll, so every job stamped before now is older and its
    // end is dropped in onJobEnded.
    ++m_listGeneration;
}

void DocumentJobs::schedule(std::unique_ptr<net::WorkerJob> job) {
    // Stamped before Submit, keyed by the job's address; a later job at a reused address gets its
    // own stamp here.
    m_jobGeneration[job.get()] = m_listGeneration;
    m_scheduler->Submit(std::move(job));
}

bool DocumentJobs::speaksForCurrentList(const net::WorkerJob& job) {
    auto it = m_jobGeneration.find(&job);
    // A job with no stamp counts as current. The stamp is erased on this lookup, so each job's end
    // is checked once.
    if (it == m_jobGeneration.end()) return true;
    const bool current = it->second == m_listGeneration;
    m_jobGeneration.erase(it);
    return current;
}

void DocumentJobs::submit(std::unique_ptr<net::WorkerJob> job) {
    schedule(std::move(job));
}

void DocumentJobs::warmUp(const std::string& userKey, std::vector<std::string> addresses,
                          std::size_t clients) {
    // Without a client factory warm-up does nothing.
    if (m_services.clients) m_services.clients->warmUp(userKey, std::move(addresses), clients);
}

void DocumentJobs::startItemInfo(core::AucItem& item) {
    schedule(std::make_unique<site::ItemInfoJob>(connection(), m_services.site, item.AuctionId,
                                                 item.ServerNumber, m_services.clock));
}

void DocumentJobs::startThumbnail(core::AucItem& item, int thumbnailOption) {
    schedule(std::make_unique<site::ThumbnailJob>(connection(), m_services.site, item.AuctionId,
                                                  item.ServerNumber, thumbnailOption != 0,
                                                  m_services.codec));
}

void DocumentJobs::startPersonInfo(core::Person& person) {
    schedule(
        std::make_unique<site::PersonInfoJob>(connection(), m_services.site, person.SellerId()));
}

void DocumentJobs::ensureLogin(bool force) {
    m_bids->EnsureLogin(force);
}

void DocumentJobs::withdrawBids(const std::vector<core::AucItem*>& items) {
    std::vector<std::string> ids;
    // Null items are skipped; only bid jobs of these IDs are cancelled, and the auctions' other
    // jobs go on.
    for (const core::AucItem* item : items)
        if (item) ids.push_back(item->AuctionId);
    // A stopped job's end finds the new reservation's status and leaves it as it is.
    m_scheduler->CancelFor(ids, net::JobKind::BidForItem);
}

void DocumentJobs::cancelJobsOf(const std::vector<core::AucItem*>& items) {
    m_scheduler->CancelFor(items);
}

void DocumentJobs::postFrameCommand(int commandId) {
    if (m_listener) m_listener->frameCommand(commandId);
}

void DocumentJobs::onJobEnded(net::JobEnd end, net::WorkerJob& job) {
    // A job of a list that was replaced meanwhile: an auction of the same ID in the new list is
    // another auction.
    if (!speaksForCurrentList(job)) return;
    switch (end) {
        case net::JobEnd::AucItem:
            itemInfoEnded(job);
            break;
        case net::JobEnd::Thumbnail:
            thumbnailEnded(job);
            break;
        case net::JobEnd::PersonInfo:
            personInfoEnded(job);
            break;
        case net::JobEnd::Login:
            // The bid scheduler takes the login's outcome before the listener hears of it.
            m_bids->onLoginEnded(job, *m_scheduler);
            if (m_listener) m_listener->loginEnded(job.IsCancelled());
            break;
        case net::JobEnd::BidForItem:
            m_bids->onBidEnded(job, *m_scheduler);
            if (m_listener)
                m_listener->bidEnded(job.key(), m_doc.findAuction(job.key()), job.IsCancelled());
            break;
        default:
            break;
    }
}

void DocumentJobs::onJobCountsChanged() {
    // The cancelAll hold is lifted on the first count change that finds nothing running.
    if (m_bids->cancellingAll() && m_scheduler->runningCount() == 0)
        m_bids->setCancellingAll(false);
    if (m_listener)
        m_listener->jobCountsChanged(m_scheduler->runningCount(), m_scheduler->waitingCount());
}

void DocumentJobs::itemInfoEnded(net::WorkerJob& job) {
    auto& info = static_cast<site::ItemInfoJob&>(job);
    const bool cancelled = job.IsCancelled();
    // The sign-in page instead of the item page: the session has gone, as a bid job may find
    // too. It signs in again at once rather than trusting the login until it runs out.
    if (!cancelled && info.signedOut()) m_bids->sessionLost(false);
    // The session check comes before the lookup, so a sign-in page renews the login even for a
    // removed auction.
    core::AucItem* item = m_doc.findAuction(info.auctionId());
    if (!item) return;
    // The result is applied even when cancelled; a cancelled job then only redraws and tells the
    // listener, with no timing, verdict or follow-up jobs.
    site::applyItemInfo(*item, info);
    if (cancelled) {
        m_doc.redrawItem(*item);
        if (m_listener) m_listener->itemInfoEnded(*item, true);
        return;
    }
    // Every page read tells how the site answers: the bids' chains start by the same page.
    if (info.fetchTime().count() > 0)
        m_bids->chainEstimate().notePage(m_services.site.itemPageHost(), info.fetchTime());
    // When the verdict returns false nothing further happens, not even a redraw or the listener
    // call.
    if (!m_doc.applyTakeInVerdict(*item, false)) return;
    m_doc.setModified();
    // Only a refresh that ended Done lets the bid scheduler review the item's bid.
    if (item->AucItemValue == core::JobStatus::Done) m_bids->reviewAfterRefresh(*item);
    if (!item->Excluded) {
        site::ThumbnailOptions options;
        if (m_services.settings) options = site::readThumbnailOptions(*m_services.settings);
        // A thumbnail is fetched only when the option is on, the title is known and none is held
        // yet.
        if (options.HandleThumbnail && !item->Title.empty() && !item->hasThumbnail())
            m_doc.startThumbnail(*item, options.OutOfYahooThumbnail ? 1 : 0);
        if (!item->SellerId.key().empty()) {
            // The seller entry is created if missing, the item's seller link resolved again to it,
            // and its info fetched.
            core::Person* person = m_doc.sellers().findOrCreate(item->SellerId.key());
            item->SellerId.reResolve();
            m_doc.startPersonInfo(*person);
        }
    }
    m_doc.redrawItem(*item);
    if (m_listener) m_listener->itemInfoEnded(*item, false);
}

void DocumentJobs::thumbnailEnded(net::WorkerJob& job) {
    auto& thumb = static_cast<site::ThumbnailJob&>(job);
    core::AucItem* item = m_doc.findAuction(thumb.auctionId());
    if (!item) return;
    site::applyThumbnail(*item, thumb);
    if (!job.IsCancelled()) m_doc.setModified();
    m_doc.redrawItem(*item);
    if (m_listener) m_listener->thumbnailEnded(*item, job.IsCancelled());
}

void DocumentJobs::personInfoEnded(net::WorkerJob& job) {
    auto& info = static_cast<site::PersonInfoJob&>(job);
    const bool cancelled = job.IsCancelled();
    core::Person* first = nullptr;
    core::Person* main = nullptr;
    // Each list holding the seller ID takes the job's result; Sellers is searched first, so when
    // it holds the seller its entry is the one reported.
    for (auto kind : {core::PersonListKind::Sellers, core::PersonListKind::Favourites,
                      core::PersonListKind::Blacklist}) {
        core::Person* person = m_doc.personList(kind).find(info.sellerId());
        if (!person) continue;
        // A cancelled job only ends the running status.
        site::applyPersonInfo(*person, info);
        if (!first) first = person;
        if (kind == core::PersonListKind::Sellers) main = person;
    }
    if (!first) return;
    if (!cancelled) {
        if (main) {
            // Only auctions of the Sellers entry are redrawn; a seller found only in the other
            // lists redraws none.
            for (core::AucItem* item : m_doc.auctions())
                if (item->seller() == main) m_doc.redrawItem(*item);
        }
        m_doc.setModified();
        m_doc.notify(nullptr, core::UpdateHint::SellerUpdated, core::UpdateObject(first));
    }
    if (m_listener) m_listener->personInfoEnded(*first, cancelled);
}

}  // namespace sorvikan::bidding
