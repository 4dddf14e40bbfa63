#pragma once

// Searching the auctions of the list: every auction the filter does not exclude gets the hit
// flag, the others lose it. The flag is transient and never saved.

#include <string>
#include <vector>

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::tools {

class AuctionFilter;

// What the front end shows while the search runs; it may interrupt between auctions.
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    // Before the auction at index (counted from 1) of total is tested, with the hits so far.
    // False stops the search there.
    virtual bool step(int index, int total, int hits) = 0;
};

// The counter the progress window shows: "%d / %d\n見つかった件数：%d".
std::string searchCounterText(int index, int total, int hits);

struct SearchOutcome {
    int hits = 0;
    bool interrupted = false;
};

// Tests the auctions in order with the document's blacklist. When interrupted, the auction
// where it stopped and every later one lose their flag; auctions not given keep theirs.
SearchOutcome searchAuctions(const core::CVeltoDoc& doc, const std::vector<core::AucItem*>& items,
                             const AuctionFilter& filter, SearchProgress* progress = nullptr);

}  // namespace sorvikan::tools
