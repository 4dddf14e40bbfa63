/*
 * Implements the site's bid steps, its shiftable clock, lookups over the data maps and the bounded
 * records of bids, reports and challenges. SiteClock adds an atomic offset to the real wall clock,
 * while the steady clock used for arrival ordering is never shifted. SiteData's methods take no
 * lock of their own, so they belong inside SiteState::access; replace takes the same mutex itself.
 */
#include "sim/site_state.h"

#include <climits>
#include <random>

namespace sorvikan::sim {

namespace {

// Challenges older than this are no longer accepted nor kept.
constexpr WallMicros kChallengeLifetime = 3600 * kMicrosPerSecond;
// When this many are held, issueChallenge first drops expired ones before adding another.
constexpr std::size_t kMaxChallenges = 100000;

std::string randomToken(std::size_t length) {
    static constexpr char kDigits[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Seeded once per thread, so concurrent handlers never share an engine.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // The array holds 62 characters plus the terminating null, so the last valid index is sizeof
    // minus 2.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
    std::string token(length, '0');
    for (auto& c : token) c = kDigits[pick(engine)];
    return token;
}

}  // namespace

// The step depends on the current price, for example 4999 steps by 100 and 5000 by 250.
int bidIncrement(int price) {
    if (price < 1000) return 10;
    if (price < 5000) return 100;
    if (price < 10000) return 250;
    if (price < 50000) return 500;
    return 1000;
}

int minimumBid(const Auction& auction) {
    // With no bids, or no recorded leader, the start price itself is a valid bid.
    if (auction.bidCount <= 0 || auction.highestBidder.empty()) return auction.startPrice;
    // Widened so a price near INT_MAX plus a step cannot overflow; for example, 1200 gives 1300,
    // and anything past INT_MAX clamps to it.
    const long long next =
        static_cast<long long>(auction.currentPrice) + bidIncrement(auction.currentPrice);
    return next > INT_MAX ? INT_MAX : static_cast<int>(next);
}

WallMicros SiteClock::now() const {
    auto real = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return real.count() + m_offsetMicros.load(std::memory_order_relaxed);
}

MonoMicros SiteClock::monotonicNow() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SiteClock::shift(std::chrono::microseconds delta) {
    m_offsetMicros.fetch_add(delta.count(), std::memory_order_relaxed);
}

void SiteClock::resetShift() {
    m_offsetMicros.store(0, std::memory_order_relaxed);
}

std::chrono::microseconds SiteClock::offset() const {
    return std::chrono::microseconds(m_offsetMicros.load(std::memory_order_relaxed));
}

Auction* SiteData::findAuction(const std::string& id) {
    auto it = auctions.find(id);
    return it == auctions.end() ? nullptr : &it->second;
}

const Auction* SiteData::findAuction(const std::string& id) const {
    auto it = auctions.find(id);
    return it == auctions.end() ? nullptr : &it->second;
}

const Seller* SiteData::findSeller(const std::string& id) const {
    auto it = sellers.find(id);
    return it == sellers.end() ? nullptr : &it->second;
}

const User* SiteData::findUser(const std::string& id) const {
    auto it = users.find(id);
    return it == users.end() ? nullptr : &it->second;
}

const User* SiteData::sessionUser(const std::string& token) const {
    auto it = sessions.find(token);
    // A token whose user is no longer in users also gives nullptr.
    return it == sessions.end() ? nullptr : findUser(it->second.userId);
}

RecordedBid& SiteData::recordBid(WallMicros wall, MonoMicros mono) {
    RecordedBid& bid = bids.emplace_back();
    // Sequence numbers order bids even when two arrivals carry the same timestamps.
    bid.sequence = nextBidSequence++;
    bid.arrivalWall = wall;
    bid.arrivalMono = mono;
    return bid;
}

ViolationReport& SiteData::addReport(WallMicros wall) {
    // Reports come from outside at any rate; the oldest make room so memory stays bounded.
    constexpr std::size_t kMaxReports = 10000;
    // The oldest report sits at the front; sequence numbers keep rising, so dropped ones leave
    // gaps.
    if (reports.size() >= kMaxReports) reports.erase(reports.begin());
    ViolationReport& report = reports.emplace_back();
    report.sequence = nextReportSequence++;
    report.arrivalWall = wall;
    return report;
}

std::string SiteData::issueChallenge(const std::string& auctionId, WallMicros now) {
    if (challenges.size() >= kMaxChallenges) {
        std::erase_if(challenges, [&](const auto& entry) {
            // Only challenges older than one hour go.
            return now - entry.second.issuedAt > kChallengeLifetime;
        });
        // Everything is fresh: a client is hammering the forms; start over rather than grow.
        if (challenges.size() >= kMaxChallenges) challenges.clear();
    }
    std::string challenge = randomToken(24);
    challenges[challenge] = IssuedChallenge{auctionId, now};
    return challenge;
}

void SiteState::replace(SiteData data) {
    std::lock_guard lock(m_mutex);
    m_data = std::move(data);
}

}  // namespace sorvikan::sim
