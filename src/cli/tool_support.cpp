/*
 * Helpers shared by the tool commands: argument checks, resolving auction IDs against the
 * document, and BatchLines, which prints one tab-separated line per batch result and remembers
 * whether every auction succeeded.
 */
#include "cli/tool_support.h"

#include <algorithm>
#include <ostream>

#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::cli {

void needListAndAuctions(const ParsedArgs& args, std::string_view command) {
    if (args.positional.size() < 2)
        fail(std::string(command) +
             ": give the list file and at least one auction ID (see sorvikan-cli --help)");
}

std::vector<const core::AucItem*> namedAuctions(const core::CVeltoDoc& doc, const ParsedArgs& args,
                                                std::string_view command, std::size_t first) {
    std::vector<const core::AucItem*> items;
    for (std::size_t i = first; i < args.positional.size(); ++i) {
        const core::AucItem* item =
            doc.findAuction(engineText(args.positional[i], "the auction ID"));
        if (!item)
            fail(std::string(command) + ": no auction " + args.positional[i] + " in the list");
        // Duplicates are dropped by item pointer while the order of first appearance is kept, so
        // "a b a" gives a, b.
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    return items;
}

// The answer page is not printed; any non-empty error text marks the batch as not all succeeded.
void BatchLines::addProcessed(std::string_view auctionId, std::string_view title, std::string_view,
                              std::string_view errorText) {
    if (!errorText.empty()) m_allSucceeded = false;
    m_out << core::cp932::toUtf8(auctionId) << '\t' << core::cp932::toUtf8(title) << '\t'
          << (errorText.empty() ? std::string("ok") : core::cp932::toUtf8(errorText)) << '\n';
}

void BatchLines::addInterrupted(std::string_view auctionId, std::string_view title) {
    // An interrupted auction counts as a failure.
    m_allSucceeded = false;
    m_out << core::cp932::toUtf8(auctionId) << '\t' << core::cp932::toUtf8(title) << '\t'
          << core::cp932::toUtf8(core::text(core::TextId::Interrupted)) << '\n';
}

}  // namespace sorvikan::cli
