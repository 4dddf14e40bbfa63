// The commands that act on the site as the list's account: importing and adding to the watch
// list, and piracy reports.

#include <ostream>

#include "cli/cli_session.h"
#include "cli/list_file_access.h"
#include "cli/network_commands.h"
#include "cli/site_sign_in.h"
#include "cli/tool_commands.h"
#include "cli/tool_support.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "site/pirate_report_job.h"
#include "tools/auction_batch.h"
#include "tools/watch_list_import.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using core::cp932::toUtf8;

net::ConnectionInfo signedInConnection(CliSession& session, const core::CVeltoDoc& doc) {
    signInToSite(session, doc.UserId, doc.Password);
    return net::ConnectionInfo{session.clientFactory(), doc.UserId, nullptr};
}

void runWatchListImport(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1) fail("watchlist: give the list file (see sorvikan-cli --help)");
    const fs::path path = args.positional[0];
    core::CVeltoDoc doc;
    loadList(context, path, doc);
    tools::WatchListReading reading;
    {
        CliSession session(context);
        reading = tools::readWatchList(signedInConnection(session, doc), session.site(), nullptr);
    }
    switch (reading.result) {
        case tools::WatchListReading::Result::Cancelled: fail("watchlist: stopped");
        case tools::WatchListReading::Result::Failed: failWithText(reading.message);
        case tools::WatchListReading::Result::Empty:
            context.out << toUtf8(reading.message) << '\n';
            return;
        case tools::WatchListReading::Result::Found: break;
    }
    const bool ok = runJobsAndReport(context, doc, [&](JobSession&) {
        tools::importWatchList(doc, reading);
        return reading.auctionIds;
    });
    saveList(context, path, doc);
    if (!ok) fail("watchlist: some auctions could not be read");
}

void runWatchRegistration(CliContext& context, const ParsedArgs& args) {
    needListAndAuctions(args, "watch");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    const auto items = namedAuctions(doc, args, "watch");
    CliSession session(context);
    QuietProgress progress;
    BatchLines lines(context.out);
    tools::runWatchListRegistration(tools::batchSubjects(items), signedInConnection(session, doc), session.site(),
                                    progress, lines);
    if (!lines.allSucceeded()) fail("watch: some auctions were not added to the watch list");
}

void runPirateReport(CliContext& context, const ParsedArgs& args) {
    needListAndAuctions(args, "report");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    const auto items = namedAuctions(doc, args, "report");
    if (!args.has("yes")) {
        // A report cannot be taken back: without --yes nothing leaves the machine.
        for (const core::AucItem* item : items)
            context.out << "would report " << item->AuctionId << '\t' << toUtf8(item->Title)
                        << "\tas pirated goods: " << site::pirateReportBody(item->AuctionId) << '\n';
        context.out << "nothing was sent; add --yes to send the reports\n";
        return;
    }
    CliSession session(context);
    QuietProgress progress;
    BatchLines lines(context.out);
    tools::runPirateReports(tools::batchSubjects(items), signedInConnection(session, doc), session.site(), progress,
                            lines);
    if (!lines.allSucceeded()) fail("report: some auctions were not reported");
}

}  // namespace

CommandSpec watchListCommand() { return {"watchlist", {}, runWatchListImport}; }
CommandSpec watchCommand() { return {"watch", {}, runWatchRegistration}; }
CommandSpec reportCommand() { return {"report", {{"yes", false}}, runPirateReport}; }

}  // namespace sorvikan::cli
