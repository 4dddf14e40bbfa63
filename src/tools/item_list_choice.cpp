/*
 * Turns the found auctions into the rows of the import's list. An AuctionFilter built from the
 * include and exclude texts sorts each kept entry into one of two lists, those passing the
 * keywords and those failing them, and the failing list is appended after the passing one.
 */
#include "tools/item_list_choice.h"

#include "core/person_list.h"
#include "core/text_table.h"
#include "tools/auction_filter.h"

namespace sorvikan::tools {

std::vector<ItemListRow> itemListRows(const std::vector<site::SearchResultEntry>& found,
                                      std::string_view includeText, std::string_view excludeText,
                                      bool applyBlacklist, const core::PersonList& blacklist) {
    AuctionFilter keywords;
    keywords.parseInclude(includeText);
    keywords.parseExclude(excludeText);
    const bool anyKeyword = !keywords.isEmpty();

    std::vector<ItemListRow> rows, others;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const site::SearchResultEntry& entry = found[i];
        ItemListRow row;
        row.entry = i;
        // An entry without a seller id counts as UnknownSeller and is never looked up, so it can
        // never be dropped as blacklisted.
        row.state = entry.SellerId.empty()           ? ItemListRow::UnknownSeller
                    : blacklist.find(entry.SellerId) ? ItemListRow::Blacklisted
                                                     : ItemListRow::Ok;
        if (applyBlacklist && row.state == ItemListRow::Blacklisted) continue;
        if (!anyKeyword) {
            row.checked = true;
            rows.push_back(row);
        } else if (keywords.failsKeywords(entry.Title)) {
            others.push_back(row);
        } else {
            row.checked = row.selected = true;
            rows.push_back(row);
        }
    }
    // Both parts keep found order, so an entry's index in found still ties each row to its
    // auction.
    rows.insert(rows.end(), others.begin(), others.end());
    return rows;
}

std::string_view itemListStateText(ItemListRow::State state) {
    // The state's number picks the piece of the verdict text, so the enum values must stay in the
    // table's order.
    return core::textPiece(core::TextId::BidderVerdicts, static_cast<std::size_t>(state));
}

}  // namespace sorvikan::tools
