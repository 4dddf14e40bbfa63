#pragma once

// The site's bidding rules, apart from any page: the price steps, automatic bidding up to each
// bidder's highest amount, the reserve price, buy-now, and the extension of an auction bid on
// in its last minutes.
//
// Price steps (the least a new bid must add to the current price; bidIncrement in
// site_state.h):
//   current price      under 1,000 yen: 10 yen
//                  1,000 to  4,999 yen: 100 yen
//                  5,000 to  9,999 yen: 250 yen
//                 10,000 to 49,999 yen: 500 yen
//                 50,000 yen and above: 1,000 yen
//
// Automatic bidding: every bidder's highest amount is kept secret; the current price is the
// lowest that keeps the leader ahead, one step above the runner-up's highest amount (never
// above the leader's own). On equal amounts the earlier bid leads.
//
// Reserve price: while the leader's highest amount stays below it, the price shows that amount
// in full (the bidders see how far the reserve still is); once an amount reaches it, the price
// is at least the reserve. An auction that ends below its reserve has no winner.
//
// Buy-now: a bid at or above the buy-now price wins at that price and ends the auction.
//
// Extension: a bid that raises the price within the last five minutes moves the end five
// minutes later, unless the auction was listed without extension.

#include <string>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

inline constexpr WallMicros kExtensionWindow = 5LL * 60 * kMicrosPerSecond;
inline constexpr WallMicros kExtensionLength = 5LL * 60 * kMicrosPerSecond;
// Amounts above this are refused outright: far beyond any auction, and the price arithmetic
// stays inside the site's 32-bit prices.
inline constexpr int kMaxBidAmount = 999'999'999;

// The least this user may bid now: the start price on an auction without bids, one step above
// the current price for a newcomer, one yen above the own highest amount for the leader.
int minimumBid(const Auction& auction, std::string_view userId);

enum class BidRefusal {
    None,
    Ended,
    OwnAuction,
    TooLow,
    BadQuantity,
};

// Whether the bid may be placed now; the caller shows minimumBid for TooLow.
BidRefusal checkBid(const Auction& auction, std::string_view userId, int amount, int quantity,
                    WallMicros now);

enum class BidResult {
    Leading,       // the bidder is the highest bidder
    Outbid,        // another bidder's automatic bid stays ahead
    BelowReserve,  // the bidder leads, but the reserve is not reached yet
    BoughtNow,     // the buy-now price was reached; the auction has ended
};

struct PlacedBid {
    BidResult result = BidResult::Leading;
    int priceBefore = 0;
    int priceAfter = 0;
    bool extended = false;
};

// Applies a bid checkBid accepted: the bidder's highest amount, the leader, the price, the bid
// count, the end time, and the public log lines.
PlacedBid applyBid(Auction& auction, const std::string& userId, int amount, WallMicros now);

}  // namespace sorvikan::sim
