/*
 * Collects a bid log one entry at a time: add finds the bidder's record by a linear search on the
 * name, making it on first sight, and files the entry's index there.
 */
#include "site/bid_history.h"

#include <algorithm>

#include "core/text_table.h"

namespace sorvikan::site {

void BidHistory::add(BidHistoryEntry entry) {
    auto record = std::find_if(bidders.begin(), bidders.end(),
                               [&](const BidHistoryBidder& b) { return b.bidder == entry.bidder; });
    if (record == bidders.end())
        record = bidders.insert(bidders.end(), BidHistoryBidder{entry.bidder, {}});
    // The index is taken before the entry is appended, so it equals the entry's position once
    // pushed.
    record->entries.push_back(entries.size());
    entries.push_back(std::move(entry));
}

std::string_view entryLabel(const BidHistoryEntry& entry) {
    if (entry.type == BidHistoryEntry::Other || entry.type < 0 ||
        entry.type > BidHistoryEntry::Cancel)
        return entry.text;
    return core::textPiece(core::TextId::HistoryKinds, static_cast<std::size_t>(entry.type));
}

}  // namespace sorvikan::site
