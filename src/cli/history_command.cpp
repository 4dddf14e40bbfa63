// history: the detailed bid logs of auctions as text tables, and the bidder analysis over them.

#include <ostream>

#include "cli/cli_session.h"
#include "cli/list_file_access.h"
#include "cli/tool_commands.h"
#include "cli/tool_support.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "tools/bid_history_run.h"
#include "tools/bid_history_table.h"
#include "tools/bidder_analysis.h"

namespace sorvikan::cli {
namespace {

using core::cp932::toUtf8;

void printRow(std::ostream& out, const std::vector<std::string>& cells) {
    // Cells are joined by tabs, with no tab before the first, after each is converted from CP932
    // to UTF-8.
    for (std::size_t i = 0; i < cells.size(); ++i) out << (i ? "\t" : "") << toUtf8(cells[i]);
    out << '\n';
}

// One block per auction: an ID and title line, the table headers, its rows, then a blank line that
// separates it from the next block.
void printHistory(std::ostream& out, const site::BidHistory& history) {
    out << toUtf8(history.auctionId) << '\t' << toUtf8(history.Title) << '\n';
    const tools::BidHistoryTable table = tools::bidHistoryTable(history);
    printRow(out, table.headers);
    for (const auto& row : table.rows) printRow(out, row.cells);
    out << '\n';
}

void printAnalysis(std::ostream& out, const std::vector<site::BidHistory>& histories) {
    std::vector<tools::BidderStats> stats = tools::analyseBidders(histories);
    // Rows come out ordered by the bidder ID column.
    tools::sortBidderStats(stats, tools::BidderColumn::Id);
    // The auction count is the number of histories that were read, not the number of auctions
    // asked for.
    out << toUtf8(core::text(core::TextId::AuctionCountLabel)) << histories.size() << '\n';
    out << toUtf8(core::text(core::TextId::YahooId)) << '\t'
        << toUtf8(core::text(core::TextId::TotalBids)) << '\t'
        << toUtf8(core::text(core::TextId::LosingBids)) << '\n';
    for (const auto& row : stats)
        out << toUtf8(row.bidderId) << '\t' << row.auctionsBid << '\t' << row.auctionsLost << '\n';
}

void runHistory(CliContext& context, const ParsedArgs& args) {
    needListAndAuctions(args, "history");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    const auto items = namedAuctions(doc, args, "history");
    CliSession session(context);
    net::UnwatchedProgress progress;
    // The connection carries the list's user ID; auctions whose log cannot be read are collected
    // in run.failures beside the histories that were read.
    const tools::BidHistoryRun run = tools::runBidHistories(
        items, net::ConnectionInfo{session.clientFactory(), doc.userId(), nullptr}, session.site(),
        progress);
    for (const auto& history : run.histories) printHistory(context.out, history);
    if (args.has("analyse")) printAnalysis(context.out, run.histories);
    // Failures go to the error stream only after every history that was read has been printed, and
    // the analysis covers only those.
    for (const auto& failure : run.failures)
        context.err << "sorvikan-cli: " << failure.auctionId << ": " << toUtf8(failure.error)
                    << '\n';
    // Any failure makes the command fail, even though the rest was printed.
    if (!run.failures.empty()) fail("history: some bid logs could not be read in full");
}

}  // namespace

CommandSpec historyCommand() {
    return {"history", {{"analyse", false}}, runHistory};
}

}  // namespace sorvikan::cli
