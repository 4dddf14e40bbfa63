/*
 * Implements the bidding rules declared in bid_rules.h over an Auction. minimumBid and checkBid
 * only read the auction, and a caller runs checkBid before applyBid, which changes it. applyBid
 * keeps each bidder's secret highest amount in maxBids and picks the leader and the public price
 * from the previous leader's amount. It then applies the reserve, the price floors, the log lines
 * and the end-time extension, in that order.
 */
#include "sim/bid_rules.h"

#include <algorithm>
#include <cstdint>

namespace sorvikan::sim {

namespace {

// The price arithmetic runs in 64 bits and is narrowed only after clamping to 0..kMaxBidAmount, so
// a sum such as 999,999,999 plus a step cannot wrap a 32-bit int.
int clampPrice(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxBidAmount));
}

int highestAmountOf(const Auction& auction, const std::string& userId) {
    auto it = auction.maxBids.find(userId);
    return it == auction.maxBids.end() ? 0 : it->second;
}

}  // namespace

// The leader is measured against the own secret amount, not the public price: a leader at 5,000
// must bid at least 5,001. Everyone else gets the single-argument overload, raised to at least 1.
int minimumBid(const Auction& auction, std::string_view userId) {
    if (!auction.highestBidder.empty() && auction.highestBidder == userId)
        return clampPrice(std::int64_t(highestAmountOf(auction, auction.highestBidder)) + 1);
    return std::max(minimumBid(auction), 1);
}

BidRefusal checkBid(const Auction& auction, std::string_view userId, int amount, int quantity,
                    WallMicros now) {
    // The checks run in this order, so a deleted or ended auction reports Ended even to its
    // seller. An auction quantity of 0 or less allows a quantity of 1 only. An amount above
    // kMaxBidAmount is reported as TooLow.
    if (auction.deleted || auction.endedAt(now)) return BidRefusal::Ended;
    if (userId == auction.sellerId) return BidRefusal::OwnAuction;
    if (quantity < 1 || quantity > std::max(auction.quantity, 1)) return BidRefusal::BadQuantity;
    if (amount < minimumBid(auction, userId) || amount > kMaxBidAmount) return BidRefusal::TooLow;
    return BidRefusal::None;
}

PlacedBid applyBid(Auction& auction, const std::string& userId, int amount, WallMicros now) {
    PlacedBid placed;
    placed.priceBefore = auction.currentPrice;
    // The previous leader and that leader's amount are copied before maxBids is touched, because
    // when the bidder is the leader the next lines change that same entry. Taking the maximum
    // means a lower repeat bid never lowers a stored amount.
    const std::string previousLeader = auction.highestBidder;
    const int previousTop = highestAmountOf(auction, previousLeader);
    int& own = auction.maxBids[userId];
    own = std::max(own, amount);
    ++auction.bidCount;

    // Buy-now skips automatic bidding, the reserve and the extension, and it cuts the stored
    // amount to the buy-now price.
    if (auction.buyNowPrice > 0 && amount >= auction.buyNowPrice) {
        own = auction.buyNowPrice;
        auction.highestBidder = userId;
        auction.currentPrice = auction.buyNowPrice;
        auction.closedEarly = true;
        auction.log.push_back({now, BidLogEntry::Kind::BuyNow, userId, auction.buyNowPrice, {}});
        placed.result = BidResult::BoughtNow;
        placed.priceAfter = auction.currentPrice;
        return placed;
    }

    int price = auction.currentPrice;
    // A higher challenger leads at one step over the old top, capped by its own amount. With an
    // old top of 1,000 and a step of 100, a bid of 1,050 gives 1,050. Otherwise the leader answers
    // one step over the challenger, capped at its own top, so an equal amount leaves the earlier
    // leader ahead.
    if (previousLeader.empty()) {
        auction.highestBidder = userId;
        price = auction.startPrice;
    } else if (previousLeader == userId) {
        // A leader raising the own highest amount competes with nobody new.
    } else if (amount > previousTop) {
        auction.highestBidder = userId;
        price = clampPrice(
            std::min<std::int64_t>(amount, std::int64_t(previousTop) + bidIncrement(previousTop)));
    } else {
        price = clampPrice(
            std::min<std::int64_t>(previousTop, std::int64_t(amount) + bidIncrement(amount)));
    }
    // Below the reserve the price shows the leader's whole amount. The last max keeps the price
    // from falling below the current or start price.
    const int leaderTop = highestAmountOf(auction, auction.highestBidder);
    if (auction.reservePrice > 0)
        price =
            leaderTop < auction.reservePrice ? leaderTop : std::max(price, auction.reservePrice);
    price = std::max({price, auction.currentPrice, auction.startPrice});
    auction.currentPrice = price;

    if (auction.highestBidder == userId) {
        auction.log.push_back({now, BidLogEntry::Kind::Bid, userId, price, {}});
    } else {
        // The bidder's own amount is public now that it has been beaten; the leader's
        // automatic answer shows only the new price, never the leader's highest amount.
        auction.log.push_back({now, BidLogEntry::Kind::Bid, userId, amount, {}});
        auction.log.push_back({now, BidLogEntry::Kind::AutoBid, auction.highestBidder, price, {}});
    }

    // Extends only when the price rose and the end is five minutes away or less. The five minutes
    // are added to the old end, not to now.
    if (auction.autoExtension && price > placed.priceBefore &&
        auction.endTime - now <= kExtensionWindow) {
        auction.endTime += kExtensionLength;
        placed.extended = true;
    }

    placed.priceAfter = price;
    if (auction.highestBidder != userId)
        placed.result = BidResult::Outbid;
    else if (!auction.reserveMet())
        placed.result = BidResult::BelowReserve;
    else
        placed.result = BidResult::Leading;
    return placed;
}

}  // namespace sorvikan::sim
