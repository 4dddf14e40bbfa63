/*
 * Prints a loaded list's auctions for people, one line each. A line holds the id, the price with
 * thousands separators, the bid count, the end time, the seller and the title, then an ended
 * marker and a status text when present. Seller, title, bidder and status are converted from CP932
 * to UTF-8 for output.
 */
#include "cli/list_command.h"

#include <cstdio>
#include <ostream>

#include "cli/list_file_access.h"
#include "core/cp932.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {
namespace {

using core::cp932::toUtf8;

std::string endTimeText(const core::OleDate& end) {
    auto tm = end.toTm();
    // An end time that cannot be split into fields prints as a dash.
    if (!tm) return "-";
    char text[80];  // room for any int the fields may hold, so the format never truncates
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm->tm_year + 1900,
                  tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    return text;
}

// Inserts commas every three digits from the right. For example, 1234567 has 7 digits, so commas
// go in at 4 and then at 1, giving 1,234,567.
std::string withCommas(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (n < 0 ? "-" : "") + digits;
}

void runList(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1) fail("list: give the list file (see sorvikan-cli --help)");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    for (const core::AucItem* a : doc.auctions()) {
        // The bid status wins; the information status shows only when the bid status is empty.
        std::string status = a->BidStatusText();
        if (status.empty()) status = a->informationStatusText();
        char line[160];
        std::snprintf(line, sizeof line, "%-12s %10s yen %4d bids  ends %s  %-20s ",
                      a->AuctionId.c_str(), withCommas(a->CurrentPrice).c_str(), a->BidCount,
                      endTimeText(a->EndTime).c_str(), toUtf8(a->sellerText()).c_str());
        context.out << line << toUtf8(a->Title);
        if (a->Ended)
            context.out << "  [ended"
                        << (a->HighestBidder.empty() ? "" : ": " + toUtf8(a->HighestBidder)) << "]";
        if (!status.empty()) context.out << "  " << toUtf8(status);
        context.out << '\n';
    }
}

}  // namespace

CommandSpec listCommand() {
    return {"list", {}, runList};
}

}  // namespace sorvikan::cli
