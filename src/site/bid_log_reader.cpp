/*
 * Turns one page of the bid log into entries. readBidLogPage finds the log's heading, then hands
 * each following text run that starts with "[" to readBidLogLine, stopping at the first run that
 * starts otherwise or fails to read. Last, it takes the next-page link from whichever of two
 * markers the page holds. readBidLogLine walks one line with a PageCursor: the bracketed date, the
 * bidder, the action wording mapped to a type, and then the amount.
 */
#include "site/bid_log_reader.h"

#include <algorithm>

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "site/marked_link.h"
#include "site/page_cursor.h"
#include "site/page_text.h"

namespace sorvikan::site {

using namespace core::literals;

namespace {

constexpr std::string_view kStartAction = "オークション開始"_sj;

// Only an exact match of the whole wording picks a type. Any other wording gives Other, and the
// caller keeps its text.
std::int32_t typeOf(std::string_view action) {
    if (action == kStartAction) return BidHistoryEntry::Start;
    if (action == "入札"_sj) return BidHistoryEntry::Bid;
    if (action == "自動入札"_sj) return BidHistoryEntry::AutoBid;
    if (action == "入札して落札"_sj) return BidHistoryEntry::BuyNow;
    if (action == "入札の取り消し"_sj) return BidHistoryEntry::Cancel;
    return BidHistoryEntry::Other;
}

}  // namespace

bool readBidLogLine(std::string_view text, core::OleDate now, BidHistoryEntry& entry) {
    // The end mark closes the last field, which the line itself leaves open.
    const std::string line = std::string(text) + "@";
    PageCursor cursor(line, true);
    std::string time;
    if (!cursor.Between("[", "]", time)) return false;
    entry = BidHistoryEntry{};
    ParseSiteDate(time, entry.time, now);

    std::string bidder, action;
    cursor.Between(" ", " ", bidder);
    // The start event's line has no bidder; its wording sits where the bidder would. It becomes
    // the action, and the entry's bidder stays empty.
    if (bidder.find(kStartAction) != std::string::npos) {
        action = kStartAction;
    } else {
        entry.bidder = core::decodeEntities(bidder);
        // Steps back over the space that closed the bidder so that it can open the action. An
        // action without its closing mark runs to the added end mark.
        cursor.Skip(-1);
        if (!cursor.Between(" ", "。"_sj, action)) cursor.Between(" ", "@", action);
    }
    entry.type = typeOf(action);
    if (entry.type == BidHistoryEntry::Other) entry.text = core::decodeEntities(action);

    std::string amount;
    // The amount follows a marker after the action, or else the next space, and runs to the added
    // end mark.
    if (!cursor.Between("で "_sj, "@", amount)) cursor.Between(" ", "@", amount);
    entry.amount = ParseCount(amount);
    return true;
}

BidLogPage readBidLogPage(std::string_view page, core::OleDate now) {
    BidLogPage reading;
    PageCursor cursor(page, true);
    if (!cursor.Find(">入札の記録：<"_sj, true)) return reading;
    reading.valid = true;
    std::string line;
    while (cursor.NextText(line) && !line.empty() && line.front() == '[') {
        BidHistoryEntry entry;
        if (!readBidLogLine(line, now, entry)) break;
        reading.entries.push_back(std::move(entry));
    }
    // The link's marker may come with or without a line break before it. Only the first marker
    // found on the page is used to read the link.
    for (std::string_view marker : {">\n次の"_sj, ">次の"_sj}) {
        if (pageContains(page, marker)) {
            reading.nextLink = markedLink(page, marker);
            break;
        }
    }
    return reading;
}

}  // namespace sorvikan::site
