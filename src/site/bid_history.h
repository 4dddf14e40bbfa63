#pragma once

// An auction's detailed bid log as the site publishes it: one entry per event, and the bidders
// in order of first appearance with their own entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ole_date.h"

namespace sorvikan::site {

struct BidHistoryEntry {
    enum Type : std::int32_t { Other = 0, Start = 1, Bid = 2, AutoBid = 3, BuyNow = 4, Cancel = 5 };

    core::OleDate time = core::OleDate::invalid();
    std::int32_t type = Other;
    std::string bidder;  // empty for the start event
    std::int32_t amount = 0;
    // The page's own wording of an action of type Other; empty for the other types.
    std::string text;
};

struct BidHistoryBidder {
    std::string bidder;
    // Indexes into BidHistory::entries, in page order.
    std::vector<std::size_t> entries;
};

struct BidHistory {
    std::string auctionId;
    std::string Title;
    // The auction's highest bidder when it has ended; empty while it runs.
    std::string winner;
    std::vector<BidHistoryEntry> entries;
    std::vector<BidHistoryBidder> bidders;

    // Appends to the entries and to the bidder's record, made on first sight.
    void add(BidHistoryEntry entry);
};

// What an entry shows in place of an amount: the type's name, or for Other the page's wording.
std::string_view entryLabel(const BidHistoryEntry& entry);

}  // namespace sorvikan::site
