/*
 * Tests the given auctions in order against the filter and the document's blacklist, setting each
 * HitFlag to 1 or 0 and counting hits, and asks the optional progress callback before each test
 * whether to go on.
 */
#include "tools/document_search.h"

#include "core/text_table.h"
#include "core/velto_doc.h"
#include "tools/auction_filter.h"

namespace sorvikan::tools {

std::string searchCounterText(int index, int total, int hits) {
    return core::textf(core::TextId::SearchProgress, index, total, hits);
}

SearchOutcome searchAuctions(const core::CVeltoDoc& doc, const std::vector<core::AucItem*>& items,
                             const AuctionFilter& filter, SearchProgress* progress) {
    SearchOutcome outcome;
    const int total = static_cast<int>(items.size());
    for (int i = 0; i < total; ++i) {
        // The index is 1-based. On false, hits counts only the auctions already tested, and the
        // loop below clears the flags from i onward.
        if (progress && !progress->step(i + 1, total, outcome.hits)) {
            outcome.interrupted = true;
            for (int j = i; j < total; ++j) items[static_cast<std::size_t>(j)]->HitFlag = 0;
            break;
        }
        core::AucItem& item = *items[static_cast<std::size_t>(i)];
        const bool hit = !filter.excludes(item, &doc.blacklist());
        item.HitFlag = hit ? 1 : 0;
        if (hit) ++outcome.hits;
    }
    return outcome;
}

}  // namespace sorvikan::tools
