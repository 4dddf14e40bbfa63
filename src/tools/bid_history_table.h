#pragma once

// An auction's bid log laid out as the detailed history shows it: a time column, then one
// column per bidder, one row per event in page order.

#include <cstdint>
#include <string>
#include <vector>

#include "site/bid_history.h"

namespace sorvikan::tools {

struct BidHistoryTable {
    enum class Colour { Black, Red, Blue };

    struct Row {
        std::vector<std::string> cells;  // one per column; empty where the bidder did nothing
        Colour colour = Colour::Black;
    };

    std::vector<std::string> headers;  // "日時", then the bidders' IDs
    std::vector<Row> rows;
};

BidHistoryTable bidHistoryTable(const site::BidHistory& history);

// "1,234,567": a comma every three digits.
std::string groupedNumber(std::int32_t value);

}  // namespace sorvikan::tools
