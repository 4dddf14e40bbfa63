#include "bidding/bid_events.h"

#include "core/auc_item.h"
#include "core/text_table.h"
#include "core/velto_doc.h"

namespace sorvikan::bidding {
namespace {

// A reservation that waits for its moment.
bool armed(const core::AucItem& item) {
    return item.BidPrice > 0 && item.Ended == 0 &&
           (item.BidValue == core::BidStatus::None || item.BidValue == core::BidStatus::Failed);
}

}  // namespace

std::string_view eventWord(BidEventKind kind) {
    switch (kind) {
        case BidEventKind::Armed:
            return "armed";
        case BidEventKind::Started:
            return "started";
        case BidEventKind::Placed:
            return "placed";
        case BidEventKind::Failed:
            return "failed";
        case BidEventKind::NotStarted:
            return "not started";
        case BidEventKind::Stopped:
            return "stopped";
        case BidEventKind::Outbid:
            return "outbid";
        case BidEventKind::Won:
            return "won";
        case BidEventKind::Lost:
            return "lost";
        case BidEventKind::Missed:
            return "missed";
        case BidEventKind::LoginFailed:
            return "login failed";
    }
    return "?";
}

BidEventTracker::BidEventTracker(const core::CVeltoDoc& doc) : m_doc(doc) {
    // Reservations already in the list are told as armed on the first tick; outcomes already
    // known are not told again.
    for (const core::AucItem* item : doc.auctions())
        m_seen.emplace(item->AuctionId, firstSight(*item, userLeads(*item)));
}

BidEventTracker::Seen BidEventTracker::firstSight(const core::AucItem& item, bool leads) {
    Seen s;
    s.status = item.BidValue;
    s.tookPart = core::bidUnderWayOrPlaced(item.BidValue) || leads;
    s.userLeads = leads;
    s.outcomeTold = item.Ended != 0;
    return s;
}

bool BidEventTracker::userLeads(const core::AucItem& item) const {
    return !m_doc.userId().empty() && item.HighestBidder == m_doc.userId();
}

BidEventTracker::Seen& BidEventTracker::seen(const core::AucItem& item) {
    auto it = m_seen.find(item.AuctionId);
    if (it == m_seen.end())
        it = m_seen.emplace(item.AuctionId, firstSight(item, userLeads(item))).first;
    return it->second;
}

BidEvent BidEventTracker::eventOf(BidEventKind kind, const core::AucItem& item,
                                  std::string reason) const {
    BidEvent event;
    event.kind = kind;
    event.auctionId = item.AuctionId;
    event.title = item.Title;
    event.price = item.BidPrice;
    event.reason = std::move(reason);
    return event;
}

void BidEventTracker::tell(const BidEvent& event) {
    for (BidEventSink* sink : m_sinks) sink->onBidEvent(event);
}

void BidEventTracker::observe(const core::AucItem& item, Seen& s) {
    const core::BidStatus was = s.status;
    const core::BidStatus now = item.BidValue;
    if (now != was) {
        switch (now) {
            case core::BidStatus::Running:
                s.tookPart = true;
                tell(eventOf(BidEventKind::Started, item));
                break;
            case core::BidStatus::Placed:
                s.tookPart = true;
                s.awaitingRefresh = true;
                tell(eventOf(BidEventKind::Placed, item));
                break;
            case core::BidStatus::Failed:
                tell(eventOf(was == core::BidStatus::Running ? BidEventKind::Failed
                                                             : BidEventKind::NotStarted,
                             item, item.BidMsg));
                break;
            case core::BidStatus::WinLimitReached:
                tell(eventOf(BidEventKind::Stopped, item,
                             std::string(core::text(core::TextId::BidWinLimitReached))));
                break;
            case core::BidStatus::Refused:
                tell(eventOf(BidEventKind::Failed, item, item.BidMsg));
                break;
            case core::BidStatus::Stopped:
                tell(eventOf(BidEventKind::Stopped, item, item.BidMsg));
                break;
            case core::BidStatus::OutcomeUnknown:
                // The refresh that follows decides; the site may have taken it.
                s.tookPart = true;
                s.awaitingRefresh = true;
                break;
            case core::BidStatus::Outbid:
            case core::BidStatus::Won:
                // Told from the refresh that decided them (itemInfoEnded).
                break;
            case core::BidStatus::None:
                break;
        }
        s.status = now;
    }
    // A new or changed reservation is told once; a try that failed and is cleared by the next
    // refresh, or a bid under way, keeps the reservation it came from.
    if (armed(item)) {
        if (!s.armed || s.bidPrice != item.BidPrice || s.bidTime != item.BidTime)
            tell(eventOf(BidEventKind::Armed, item));
        s.armed = true;
        s.bidPrice = item.BidPrice;
        s.bidTime = item.BidTime;
    } else if (item.BidPrice == 0 || item.Ended != 0 ||
               (!core::bidMayFire(now) && !core::bidUndecided(now))) {
        s.armed = false;
    }
}

void BidEventTracker::afterTick(const std::vector<BidScheduler::BidChange>& changes) {
    // Every status the tick sets is among its changes; reservations, the auctions themselves
    // and statuses written by the user's commands come with an edit of the document.
    if (m_lookedAtChange != m_doc.changeCount()) {
        // An auction first seen in this tick (a list opened just before it) is seen as it was
        // before the tick changed it, or the tick's own change would never be told.
        for (const BidScheduler::BidChange& change : changes) {
            if (m_seen.contains(change.item->AuctionId)) continue;
            Seen first = firstSight(*change.item, userLeads(*change.item));
            first.status = change.before;
            m_seen.emplace(change.item->AuctionId, first);
        }
        lookAtAll();
        return;
    }
    for (const BidScheduler::BidChange& change : changes) observe(*change.item);
}

void BidEventTracker::lookAtAll() {
    ++m_looks;
    for (const core::AucItem* item : m_doc.auctions()) {
        Seen& s = seen(*item);
        s.lookedAt = m_looks;
        observe(*item, s);
    }
    // Auctions taken out of the list (or a list opened in its place) are forgotten.
    std::erase_if(m_seen, [&](const auto& entry) { return entry.second.lookedAt != m_looks; });
    m_lookedAtChange = m_doc.changeCount();
}

void BidEventTracker::bidEnded(const std::string& auctionId, core::AucItem* item, bool cancelled) {
    (void)auctionId;
    if (!item) return;
    // A bid that started and ended between two looks (an immediate bid) still started.
    Seen& s = seen(*item);
    if (!cancelled && s.status != core::BidStatus::Running &&
        (item->BidValue == core::BidStatus::Placed || item->BidValue == core::BidStatus::Failed)) {
        s.status = core::BidStatus::Running;
        s.tookPart = true;
        tell(eventOf(BidEventKind::Started, *item));
    }
    observe(*item);
    if (cancelled && item->BidValue != core::BidStatus::Failed &&
        item->BidValue != core::BidStatus::Stopped)
        tell(eventOf(BidEventKind::Stopped, *item,
                     std::string(core::text(core::TextId::Interrupted))));
}

void BidEventTracker::itemInfoEnded(core::AucItem& item, bool cancelled) {
    observe(item);
    if (cancelled || item.AucItemValue != core::JobStatus::Done) return;
    Seen& s = seen(item);
    const bool leads = userLeads(item);
    if (item.Ended != 0) {
        if (!s.outcomeTold && (s.tookPart || leads)) {
            BidEvent event = eventOf(leads ? BidEventKind::Won : BidEventKind::Lost, item);
            event.price = item.CurrentPrice;
            tell(event);
        }
        s.outcomeTold = true;
    } else if (s.tookPart && !leads && (s.userLeads || s.awaitingRefresh)) {
        BidEvent event = eventOf(BidEventKind::Outbid, item);
        event.price = item.CurrentPrice;
        tell(event);
    }
    s.awaitingRefresh = false;
    s.userLeads = leads;
    s.tookPart = s.tookPart || leads;
}

void BidEventTracker::loginEnded(bool cancelled) {
    if (cancelled) return;
    if (m_doc.loginState() == core::LoginPhase::LoggedIn) {
        m_loginFailureTold.reset();
        return;
    }
    // A failing login is retried every minute: the same reason is told once.
    if (m_loginFailureTold == m_doc.loginMessage()) return;
    m_loginFailureTold = m_doc.loginMessage();
    BidEvent event;
    event.kind = BidEventKind::LoginFailed;
    event.reason = m_doc.loginMessage();
    tell(event);
}

}  // namespace sorvikan::bidding
