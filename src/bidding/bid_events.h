#pragma once

// What happened to the user's bids, as one stream of events that the bid log, the desktop
// notifications and the companion's output all read. The events are worked out from the
// auctions' own fields whenever a job ends, a tick sets a status or the list is edited (status
// changes, and after a refresh the highest bidder against the user's ID and the ended flag), so
// they hold whichever way the outcome of a bid comes to be written into the auction.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bidding/document_jobs.h"

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::bidding {

enum class BidEventKind {
    Armed,       // a reservation is set (or changed) and waits for its moment
    Started,     // its bid job was started
    Placed,      // the site took the bid
    Failed,      // a bid job ended in failure; the reason says why
    NotStarted,  // the moment came but the bid could not start (login); the reason says why
    Stopped,     // the win limit or a cancellation stopped it
    Outbid,      // someone else leads after the user's bid
    Won,
    Lost,
    Missed,       // its window passed while the machine slept
    LoginFailed,  // no auction; the reason says why
};

// The word of the log for each kind ("armed", "won", ...).
std::string_view eventWord(BidEventKind kind);

struct BidEvent {
    BidEventKind kind = BidEventKind::Armed;
    std::string auctionId;   // empty for the login
    std::string title;       // CP932, as the auction holds it
    std::int32_t price = 0;  // the reserved amount, or the final price for won and lost
    std::string reason;      // CP932
};

class BidEventSink {
public:
    virtual ~BidEventSink() = default;
    virtual void onBidEvent(const BidEvent& event) = 0;
};

// Turns job ends and ticks into events. Forward the document's job ends to it (it is a
// DocumentJobsListener) and call afterTick() with what the tick changed once it has run.
class BidEventTracker : public DocumentJobsListener {
public:
    // The auctions as they are now are taken as known: outcomes of auctions that had ended
    // before are not told again.
    explicit BidEventTracker(const core::CVeltoDoc& doc);

    void addSink(BidEventSink* sink) { m_sinks.push_back(sink); }

    // Bids started, stopped or refused by the tick (its changes), and reservations set or
    // changed since the last tick. A tick that changed nothing while the document was not
    // edited costs nothing however long the list: every auction is looked at again only after
    // an edit (the document's change count moved).
    void afterTick(const std::vector<BidScheduler::BidChange>& changes);
    // An event that the tracker does not find by itself (a missed window).
    void tell(const BidEvent& event);

    void itemInfoEnded(core::AucItem& item, bool cancelled) override;
    void loginEnded(bool cancelled) override;
    void bidEnded(const std::string& auctionId, core::AucItem* item, bool cancelled) override;

private:
    // What was last seen of one auction.
    struct Seen {
        core::BidStatus status = core::BidStatus::None;
        std::int32_t bidPrice = 0;
        std::int32_t bidTime = 0;
        bool armed = false;
        bool tookPart = false;         // the user bid on it (seen running or placed, or leading)
        bool awaitingRefresh = false;  // a bid was placed and no refresh has told since
        bool userLeads = false;
        bool outcomeTold = false;    // won or lost was told, or it had ended before we knew it
        std::uint64_t lookedAt = 0;  // the last look at every auction that found it
    };

    Seen& seen(const core::AucItem& item);
    static Seen firstSight(const core::AucItem& item, bool userLeads);
    // Status changes of one auction since it was last seen.
    void observe(const core::AucItem& item) { observe(item, seen(item)); }
    void observe(const core::AucItem& item, Seen& s);
    // Every auction, after an edit; auctions taken out of the list are forgotten.
    void lookAtAll();
    bool userLeads(const core::AucItem& item) const;
    BidEvent eventOf(BidEventKind kind, const core::AucItem& item, std::string reason = {}) const;

    const core::CVeltoDoc& m_doc;
    std::vector<BidEventSink*> m_sinks;
    std::map<std::string, Seen> m_seen;
    std::optional<std::string> m_loginFailureTold;
    // The document's change count at the last look at every auction; none before the first.
    std::optional<std::uint64_t> m_lookedAtChange;
    std::uint64_t m_looks = 0;
};

}  // namespace sorvikan::bidding
