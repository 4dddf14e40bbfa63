#pragma once

// The bidder analysis: over several auctions' bid histories, in how many each bidder bid and in
// how many the bidder did not win.

#include <cstdint>
#include <string>
#include <vector>

#include "site/bid_history.h"

namespace sorvikan::tools {

struct BidderStats {
    std::string bidderId;
    std::int32_t auctionsBid = 0;
    std::int32_t auctionsLost = 0;
};

// Bidders in order of first appearance. An auction that has not ended has no winner, so every
// bidder in it counts as not having won.
std::vector<BidderStats> analyseBidders(const std::vector<site::BidHistory>& histories);

enum class BidderColumn { Id, AuctionsBid, AuctionsLost };

// Ascending, or descending when reversed; IDs compare without regard to the case of ASCII
// letters, counts numerically. Equal rows keep their order.
void sortBidderStats(std::vector<BidderStats>& stats, BidderColumn column, bool reversed = false);

// The order a header click gives: a new column sorts ascending, the same column again reverses.
struct BidderSortState {
    BidderColumn column = BidderColumn::Id;
    bool reversed = false;

    void click(BidderColumn clicked) {
        reversed = clicked == column ? !reversed : false;
        column = clicked;
    }
};

}  // namespace sorvikan::tools
