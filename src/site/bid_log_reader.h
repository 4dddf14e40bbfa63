#pragma once

// One page of an auction's detailed bid log: a line per event, "[date] bidder action。 amount",
// and a link to the next page while the log goes on.

#include <string>
#include <string_view>
#include <vector>

#include "core/ole_date.h"
#include "site/bid_history.h"

namespace sorvikan::site {

struct BidLogPage {
    // False for a page without the log (the job's BadResponse).
    bool valid = false;
    std::vector<BidHistoryEntry> entries;
    // The next page's link as the page writes it; empty on the last page.
    std::string nextLink;
};

// now: the dates leave out the year, which is chosen from it.
BidLogPage readBidLogPage(std::string_view page, core::OleDate now);

// One log line (without the end mark); false when it holds no "[date]".
bool readBidLogLine(std::string_view line, core::OleDate now, BidHistoryEntry& entry);

}  // namespace sorvikan::site
