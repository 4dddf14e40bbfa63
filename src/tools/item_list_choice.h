#pragma once

// The import's choice of auctions, without its widgets: which found auctions the list shows,
// in which order and which of them start checked.

#include <cstddef>
#include <string_view>
#include <vector>

#include "site/listing_page_reader.h"

namespace sorvikan::core {
class PersonList;
}

namespace sorvikan::tools {

struct ItemListRow {
    enum State { UnknownSeller = 0, Ok = 1, Blacklisted = 2 };

    std::size_t entry = 0;  // index into the found list
    State state = UnknownSeller;
    bool checked = false;
    // Rows that pass the keywords start selected as well.
    bool selected = false;
};

// Without keywords every row is shown checked, in found order. With keywords the rows whose
// title passes them come first (checked and selected, in found order), then the others
// unchecked. With applyBlacklist, auctions of blacklisted sellers are left out.
std::vector<ItemListRow> itemListRows(const std::vector<site::SearchResultEntry>& found,
                                      std::string_view includeText, std::string_view excludeText,
                                      bool applyBlacklist, const core::PersonList& blacklist);

// "不明", "OK" or "ブラック".
std::string_view itemListStateText(ItemListRow::State state);

}  // namespace sorvikan::tools
