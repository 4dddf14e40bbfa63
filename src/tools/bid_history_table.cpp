/*
 * Lays a bid history out as a grid: a date-and-time header then one header per bidder, and one row
 * per entry in page order. Cells are filled bidder by bidder, from the indexes each bidder lists.
 * The first bidder to touch a row sizes it and sets its time and colour, so a row that no bidder
 * lists keeps no cells.
 */
#include "tools/bid_history_table.h"

#include <cstdio>

#include "core/text_table.h"

namespace sorvikan::tools {

namespace {

std::string timeCell(const core::OleDate& time) {
    auto tm = time.toTm();
    if (!tm) return {};
    char text[64];
    // The cell shows month, day, hour and minute with no year, e.g. "03/07 14:05". It stays empty
    // when toTm gives nothing.
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", tm->tm_mon + 1, tm->tm_mday,
                  tm->tm_hour, tm->tm_min);
    return text;
}

// Manual bids and their cancellation in red, buy-it-now in blue; automatic bids stay black.
BidHistoryTable::Colour colourOf(std::int32_t type) {
    switch (type) {
        case site::BidHistoryEntry::Bid:
        case site::BidHistoryEntry::Cancel:
            return BidHistoryTable::Colour::Red;
        case site::BidHistoryEntry::BuyNow:
            return BidHistoryTable::Colour::Blue;
        default:
            return BidHistoryTable::Colour::Black;
    }
}

}  // namespace

std::string groupedNumber(std::int32_t value) {
    // Widened first: the negative of the smallest int32 does not fit in one.
    const long long wide = value;
    // Worked through for -1234567: the digits are "1234567". A comma goes before index 1 (6 digits
    // left) and before index 4 (3 left), giving "1,234,567", and the sign is added back.
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return wide < 0 ? "-" + out : out;
}

BidHistoryTable bidHistoryTable(const site::BidHistory& history) {
    BidHistoryTable table;
    table.headers.emplace_back(core::text(core::TextId::DateTime));
    for (const site::BidHistoryBidder& bidder : history.bidders)
        table.headers.push_back(bidder.bidder);
    table.rows.resize(history.entries.size());
    for (std::size_t column = 0; column < history.bidders.size(); ++column) {
        for (std::size_t e : history.bidders[column].entries) {
            const site::BidHistoryEntry& entry = history.entries[e];
            BidHistoryTable::Row& row = table.rows[e];
            // The row's time and colour come from the entry itself, so it does not matter which
            // bidder reaches the row first.
            if (row.cells.empty()) {
                row.cells.resize(table.headers.size());
                row.cells[0] = timeCell(entry.time);
                row.colour = colourOf(entry.type);
            }
            const bool priced = entry.type == site::BidHistoryEntry::Bid ||
                                entry.type == site::BidHistoryEntry::AutoBid ||
                                entry.type == site::BidHistoryEntry::BuyNow;
            // Priced entries show the grouped amount; any other entry type shows its label
            // instead.
            row.cells[column + 1] =
                priced ? groupedNumber(entry.amount) : std::string(site::entryLabel(entry));
        }
    }
    return table;
}

}  // namespace sorvikan::tools
