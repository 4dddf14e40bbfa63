/*
 * Tallies the bidders across several bid histories and sorts the tally. analyseBidders counts, per
 * exact bidder ID, the histories that list that bidder and, of those, the histories where the
 * bidder is not the winner. Rows appear in the order bidders are first seen. sortBidderStats
 * orders the rows by one column, and rows that compare equal keep their current order.
 */
#include "tools/bidder_analysis.h"

#include <algorithm>
#include <unordered_map>

#include "core/ascii_text.h"
#include "core/cp932.h"

namespace sorvikan::tools {

namespace {

// Case folding of ASCII letters that leaves the second byte of a double-byte character alone.
std::string foldedKey(const std::string& id) {
    std::string key;
    key.reserve(id.size());
    for (std::size_t i = 0; i < id.size();) {
        // charLength gives each character's byte count. Only single bytes are lowered, so "AbC"
        // becomes "abc" while double-byte characters are copied unchanged.
        const std::size_t n = core::cp932::charLength(id, i);
        if (n == 1) {
            key += core::lowerAscii(id[i]);
        } else {
            key.append(id, i, n);
        }
        i += n;
    }
    return key;
}

}  // namespace

std::vector<BidderStats> analyseBidders(const std::vector<site::BidHistory>& histories) {
    std::vector<BidderStats> stats;
    std::unordered_map<std::string, std::size_t> index;
    for (const site::BidHistory& history : histories) {
        for (const site::BidHistoryBidder& bidder : history.bidders) {
            if (bidder.bidder.empty()) continue;
            // The map is keyed by the exact ID, so IDs that differ only in case get separate rows.
            // A new ID's row index is the current size of stats.
            auto [at, added] = index.try_emplace(bidder.bidder, stats.size());
            if (added) stats.push_back({bidder.bidder, 0, 0});
            BidderStats& row = stats[at->second];
            ++row.auctionsBid;
            // A history whose winner is empty counts as lost for every bidder it lists.
            if (bidder.bidder != history.winner) ++row.auctionsLost;
        }
    }
    return stats;
}

void sortBidderStats(std::vector<BidderStats>& stats, BidderColumn column, bool reversed) {
    auto compare = [column](const BidderStats& a, const BidderStats& b) -> int {
        switch (column) {
            case BidderColumn::Id: {
                // Folding applies only to the comparison. "AbC" and "abc" compare equal, so
                // stable_sort keeps their order.
                const std::string ka = foldedKey(a.bidderId), kb = foldedKey(b.bidderId);
                return ka < kb ? -1 : kb < ka ? 1 : 0;
            }
            case BidderColumn::AuctionsBid:
                return a.auctionsBid < b.auctionsBid ? -1 : a.auctionsBid > b.auctionsBid ? 1 : 0;
            case BidderColumn::AuctionsLost:
                return a.auctionsLost < b.auctionsLost   ? -1
                       : a.auctionsLost > b.auctionsLost ? 1
                                                         : 0;
        }
        return 0;
    };
    std::stable_sort(stats.begin(), stats.end(), [&](const BidderStats& a, const BidderStats& b) {
        const int order = compare(a, b);
        // reversed flips the test rather than the sequence, so equal rows keep their order in both
        // directions.
        return reversed ? order > 0 : order < 0;
    });
}

}  // namespace sorvikan::tools
