#pragma once

// Everything the stand-in site knows: auctions, sellers, accounts, login sessions, watch lists
// and every bid that reached it. All of it sits behind one mutex; page handlers take it through
// SiteState::access for as short a time as they can. Texts are UTF-8 here; the pages convert
// when they are served.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvikan::sim {

// Microseconds since the Unix epoch on the site's (possibly shifted) wall clock.
using WallMicros = std::int64_t;
// Microseconds on the steady clock, for ordering and measuring arrivals.
using MonoMicros = std::int64_t;

inline constexpr WallMicros kMicrosPerSecond = 1'000'000;

// The site's sense of time: the real wall clock plus an offset tests and the control interface
// may move. The machine's clock is never touched.
class SiteClock {
public:
    WallMicros now() const;
    MonoMicros monotonicNow() const;
    // Moves the site's time by delta (negative moves it back).
    void shift(std::chrono::microseconds delta);
    void resetShift();
    std::chrono::microseconds offset() const;

private:
    std::atomic<std::int64_t> m_offsetMicros{0};
};

// Payment methods the item page names; the values are the bits the program keeps.
enum PaymentBits : unsigned {
    kPayEBank = 2,
    kPayJapanNet = 4,
    kPayMizuho = 8,
    kPayMufg = 16,
};

// Which link the description tables follow on the item page.
enum class DescriptionAnchor { TradeNavi, ContactBoard, SellerQuestions };

struct Seller {
    std::string id;
    // The rating the item page shows next to the seller; ignored when isNew.
    int rating = 0;
    int goodRatings = 0;
    int badRatings = 0;
    bool isNew = false;
    bool isStore = false;
    // The site has stopped the account: its pages say so and show neither ratings nor listings.
    bool suspended = false;
};

// One line of an auction's public bid log.
struct BidLogEntry {
    enum class Kind { Start, Bid, AutoBid, BuyNow, Cancel, Other };
    WallMicros time = 0;
    Kind kind = Kind::Bid;
    std::string bidder;  // empty for the start line
    int amount = 0;
    std::string text;  // the wording of an Other line
};

struct Auction {
    std::string id;
    std::string title;
    std::string category1;
    std::string category2;  // may be empty
    std::string sellerId;
    int startPrice = 1;
    int currentPrice = 1;
    int buyNowPrice = 0;   // 0: no buy-now price
    int reservePrice = 0;  // 0: no reserve
    int quantity = 1;
    int bidCount = 0;
    std::string highestBidder;  // empty while nobody has bid
    std::string region;         // empty: the seller keeps it private
    WallMicros endTime = 0;
    bool autoExtension = true;
    // Removed by the site: the item page says it cannot be reached.
    bool deleted = false;
    // Ended before its end time (sold by buy-now or closed by the seller).
    bool closedEarly = false;
    unsigned paymentMethods = 0;  // PaymentBits
    DescriptionAnchor descriptionAnchor = DescriptionAnchor::TradeNavi;
    // Paragraphs of the description, plain text.
    std::vector<std::string> description;
    // Picture addresses: a path on the site's picture host ("/i/x.jpg") or a whole address.
    std::vector<std::string> pictures;
    // 0: served by the plain item host; N: the plain host redirects to page server N.
    int serverNumber = 0;
    // Each bidder's highest amount, for the site's automatic bidding.
    std::map<std::string, int> maxBids;
    std::vector<BidLogEntry> log;

    bool endedAt(WallMicros now) const { return closedEarly || now >= endTime; }
    bool reserveMet() const { return reservePrice <= 0 || currentPrice >= reservePrice; }
    // The winner of an ended auction: the highest bidder when the reserve was met.
    std::string winner() const { return reserveMet() ? highestBidder : std::string(); }
};

// The site's bid steps: a new bid must beat the current price by this much.
int bidIncrement(int price);
// The lowest amount a new bid may name: the start price while nobody has bid.
int minimumBid(const Auction& auction);

struct User {
    std::string id;
    // Never printed, logged or written to the state file.
    std::string password;
};

struct LoginSession {
    std::string token;
    std::string userId;
    WallMicros createdAt = 0;
};

// A bid request as it arrived, whatever became of it.
struct RecordedBid {
    std::uint64_t sequence = 0;
    std::string auctionId;
    std::string userId;
    int amount = 0;
    int quantity = 1;
    std::string bidType;
    // "preview" for the first form, "place" for the confirmation.
    std::string stage;
    bool accepted = false;
    std::string outcome;  // a short word for the control interface: "leading", "outbid", ...
    WallMicros arrivalWall = 0;
    MonoMicros arrivalMono = 0;
};

// A report of a rule-breaking auction as the site took it: from the item's review form (with
// its category code) or from the guideline form (with the reporter's reason).
struct ViolationReport {
    std::uint64_t sequence = 0;
    std::string auctionId;
    std::string userId;
    int category = 0;    // the review form's category; 0 for the guideline form
    std::string reason;  // the guideline form's reason text
    WallMicros arrivalWall = 0;
};

// A challenge handed out with a form, so answers can be matched to it.
struct IssuedChallenge {
    std::string auctionId;  // empty for the login form
    WallMicros issuedAt = 0;
};

// A bid preview waiting for its confirmation: what the preview showed, so the confirmation
// can be held to it.
struct PendingBid {
    std::string auctionId;
    std::string userId;
    int amount = 0;
    int quantity = 1;
    std::string bidType;
    std::string itemStyles;
    WallMicros issuedAt = 0;
};

// Failed logins of one account in a row; past a few the site wants an image code as well.
struct LoginLock {
    int failures = 0;
    // The code shown while the lock lasts; empty while the account is not locked.
    std::string imageCode;
    WallMicros lockedUntil = 0;
};

// A refusal the control interface armed for the next bid step (of one auction, or of any).
struct ArmedRefusal {
    std::string stage;      // "preview", "place", or empty for whichever comes first
    std::string auctionId;  // empty for any auction
    std::string text;       // the reason the refusal page gives
};

struct SiteData {
    std::map<std::string, Auction> auctions;
    std::map<std::string, Seller> sellers;
    std::map<std::string, User> users;
    std::map<std::string, LoginSession> sessions;                // by token
    std::map<std::string, std::vector<std::string>> watchLists;  // user id -> auction ids
    std::map<std::string, IssuedChallenge> challenges;           // by challenge text
    std::vector<RecordedBid> bids;
    std::uint64_t nextBidSequence = 1;
    std::map<std::string, PendingBid> pendingBids;  // by confirmation key
    std::map<std::string, LoginLock> loginLocks;    // by user id
    std::vector<ViolationReport> reports;
    std::uint64_t nextReportSequence = 1;
    // Each refuses one bid step, first armed first used.
    std::vector<ArmedRefusal> armedRefusals;
    // What the product server's version file names as the newest release.
    std::string latestVersion;

    Auction* findAuction(const std::string& id);
    const Auction* findAuction(const std::string& id) const;
    const Seller* findSeller(const std::string& id) const;
    const User* findUser(const std::string& id) const;
    // The user a session token belongs to, nullptr when the token is unknown.
    const User* sessionUser(const std::string& token) const;
    // Records a bid with its arrival times and returns it for the caller to complete.
    RecordedBid& recordBid(WallMicros wall, MonoMicros mono);
    // Records a report with its arrival time and returns it for the caller to fill in.
    ViolationReport& addReport(WallMicros wall);
    // Hands out a fresh random challenge and remembers it; old ones are forgotten.
    std::string issueChallenge(const std::string& auctionId, WallMicros now);
};

class SiteState {
public:
    SiteState() = default;
    SiteState(const SiteState&) = delete;
    SiteState& operator=(const SiteState&) = delete;

    // Runs f with the data under the lock; f must not call back into access.
    template <class F>
    decltype(auto) access(F&& f) {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_data);
    }
    template <class F>
    decltype(auto) access(F&& f) const {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(static_cast<const SiteData&>(m_data));
    }
    // Replaces everything (catalogue load, reset).
    void replace(SiteData data);

    SiteClock& clock() { return m_clock; }
    const SiteClock& clock() const { return m_clock; }

    // Counts changes worth keeping between runs; the state file writer polls it.
    void markChanged() { m_changes.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t changeCount() const { return m_changes.load(std::memory_order_relaxed); }

private:
    mutable std::mutex m_mutex;
    SiteData m_data;
    SiteClock m_clock;
    std::atomic<std::uint64_t> m_changes{0};
};

}  // namespace sorvikan::sim
