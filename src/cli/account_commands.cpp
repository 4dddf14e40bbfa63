// The commands that act on the site as the list's account: importing and adding to the watch
// list, and piracy reports. The account signs in with the document's own login job first.

#include <chrono>
#include <ostream>

#include "cli/job_session.h"
#include "cli/list_file_access.h"
#include "cli/network_commands.h"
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

// The jobs that follow do not sign in themselves: the site answers them with the cookies of
// this login.
net::ConnectionInfo signedIn(JobSession& session, core::CVeltoDoc& doc, std::string_view command) {
    // The account is checked before any job starts.
    if (doc.userId().empty() || doc.password().empty())
        failWithText(core::text(core::TextId::NoAccount));
    doc.EnsureLogin(false);
    // Waits up to five minutes for the login job, and for any other job the session runs.
    if (!session.waitForJobs(std::chrono::minutes(5)))
        fail(std::string(command) + ": the site did not answer in time");
    if (doc.loginState() != core::LoginPhase::LoggedIn)
        fail(std::string(command) + ": login failed: " + toUtf8(doc.loginMessage()));
    // The returned connection is keyed by the account's user ID.
    return session.connection(doc.userId());
}

void runWatchListImport(CliContext& context, const ParsedArgs& args) {
    // Exactly one positional argument, the list file.
    if (args.positional.size() != 1)
        fail("watchlist: give the list file (see sorvikan-cli --help)");
    const fs::path path = args.positional[0];
    core::CVeltoDoc doc;
    loadList(context, path, doc);
    // The lambda's returned IDs go to runJobsAndReport; ok is false when some of them could not be
    // read.
    const bool ok = runJobsAndReport(context, doc, [&](JobSession& session) {
        const tools::WatchListReading reading =
            tools::readWatchList(signedIn(session, doc, "watchlist"), session.site(), nullptr);
        switch (reading.result) {
            // The Cancelled and Failed cases have no break or return: they rely on fail and
            // failWithText not returning.
            case tools::WatchListReading::Result::Cancelled:
                fail("watchlist: stopped");
            case tools::WatchListReading::Result::Failed:
                failWithText(reading.message);
            case tools::WatchListReading::Result::Empty:
                context.out << toUtf8(reading.message) << '\n';
                // An empty watch list imports nothing.
                return std::vector<std::string>();
            case tools::WatchListReading::Result::Found:
                break;
        }
        tools::importWatchList(doc, reading);
        return reading.auctionIds;
    });
    // The list is saved before any read failure is reported, so the imported auctions are kept.
    saveList(context, path, doc);
    if (!ok) fail("watchlist: some auctions could not be read");
}

void runWatchRegistration(CliContext& context, const ParsedArgs& args) {
    needListAndAuctions(args, "watch");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    const auto items = namedAuctions(doc, args, "watch");
    // The list is only read here and is not saved afterwards.
    JobSession session(context, doc);
    const net::ConnectionInfo connection = signedIn(session, doc, "watch");
    net::UnwatchedProgress progress;
    BatchLines lines(context.out);
    tools::runWatchListRegistration(tools::batchSubjects(items), connection, session.site(),
                                    progress, lines);
    // Runs after every auction has been tried, so one failure does not stop the rest.
    if (!lines.allSucceeded()) fail("watch: some auctions were not added to the watch list");
}

void runPirateReport(CliContext& context, const ParsedArgs& args) {
    needListAndAuctions(args, "report");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    const auto items = namedAuctions(doc, args, "report");
    // Without --yes each report is printed as it would be sent and the command returns before
    // signing in.
    if (!args.has("yes")) {
        // A report cannot be taken back: without --yes nothing leaves the machine.
        for (const core::AucItem* item : items)
            context.out << "would report " << item->AuctionId << '\t' << toUtf8(item->Title)
                        << "\tas pirated goods: " << site::pirateReportBody(item->AuctionId)
                        << '\n';
        context.out << "nothing was sent; add --yes to send the reports\n";
        return;
    }
    JobSession session(context, doc);
    const net::ConnectionInfo connection = signedIn(session, doc, "report");
    net::UnwatchedProgress progress;
    BatchLines lines(context.out);
    tools::runPirateReports(tools::batchSubjects(items), connection, session.site(), progress,
                            lines);
    if (!lines.allSucceeded()) fail("report: some auctions were not reported");
}

}  // namespace

CommandSpec watchListCommand() {
    // Marked ListUse::Write because this command saves the list; the other two use the default.
    return {"watchlist", {}, runWatchListImport, ListUse::Write};
}
CommandSpec watchCommand() {
    return {"watch", {}, runWatchRegistration};
}
CommandSpec reportCommand() {
    // The yes option is a plain flag that takes no value.
    return {"report", {{"yes", false}}, runPirateReport};
}

}  // namespace sorvikan::cli
