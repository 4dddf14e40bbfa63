/*
 * Provides two commands. refresh loads a list, runs refresh jobs for all auctions or the named
 * ones, prints one status line per auction, and saves the list even when some failed. parse runs
 * one of the site page readers over a saved page file, converted the way a download is, and prints
 * what it read as JSON. runJobsAndReport is the shared step: it starts jobs, waits for them on
 * this thread, and reports each auction by id.
 */
#include "cli/network_commands.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/job_session.h"
#include "cli/list_file_access.h"
#include "cli/show_command.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/site_config.h"
#include "core/text_table.h"
#include "net/euc_to_sjis.h"
#include "site/bid_log_reader.h"
#include "site/item_page_reader.h"
#include "site/link_address.h"
#include "site/listing_page_reader.h"
#include "site/seller_rating_reader.h"
#include "site/watch_list_reader.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using core::cp932::toUtf8;

// The information status comes first here, the reverse of list's table. An auction with neither
// status prints ok. Fields are tab-separated.
std::string statusLine(const core::AucItem& item) {
    std::string status = item.informationStatusText();
    if (status.empty()) status = item.BidStatusText();
    return item.AuctionId + "\t" + toUtf8(item.Title) + "\t" +
           (status.empty() ? "ok" : toUtf8(status));
}

void runRefresh(CliContext& context, const ParsedArgs& args) {
    if (args.positional.empty()) fail("refresh: give the list file (see sorvikan-cli --help)");
    fs::path path = args.positional[0];
    core::CVeltoDoc doc;
    loadList(context, path, doc);
    std::vector<core::AucItem*> items;
    // With only the file, every auction is refreshed. Otherwise each named id must be in the list,
    // and the first unknown one stops the command before any job starts.
    if (args.positional.size() == 1) {
        for (core::AucItem* item : doc.auctions()) items.push_back(item);
    } else {
        for (std::size_t i = 1; i < args.positional.size(); ++i) {
            core::AucItem* item = doc.findAuction(args.positional[i]);
            if (!item) fail("refresh: no auction " + args.positional[i] + " in the list");
            items.push_back(item);
        }
    }
    bool thumbnails = args.has("thumbnails");
    // The report looks auctions up again by these ids and skips any that are no longer in the
    // document.
    bool ok = runJobsAndReport(context, doc, [&](JobSession&) {
        std::vector<std::string> ids;
        ids.reserve(items.size());
        for (core::AucItem* item : items) ids.push_back(item->AuctionId);
        doc.RefreshAuctions(items, thumbnails);
        return ids;
    });
    // The list is saved before the failure is raised, so the auctions that did refresh are kept.
    saveList(context, path, doc);
    if (!ok) fail("refresh: some auctions could not be refreshed");
}

// The time the reader takes as now: --now "YYYY-MM-DD hh:mm:ss", else the local clock.
core::OleDate parseNow(const ParsedArgs& args) {
    auto text = args.value("now");
    if (!text) return core::OleDate::fromTimeT(std::time(nullptr));
    int y, mo, d, h, mi, s;
    char tail;
    // The trailing %c catches text after the seconds. Extra text makes sscanf return 7 and a
    // shorter input returns less, so only exactly six fields pass.
    if (std::sscanf(text->c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        fail("parse: --now takes \"YYYY-MM-DD hh:mm:ss\"");
    core::OleDate now = core::OleDate::fromParts(y, mo, d, h, mi, s);
    // A date that fromParts marks invalid is refused here, even when every field scanned.
    if (!now.isValid()) fail("parse: --now is no valid date and time");
    return now;
}

void runParse(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 2) fail("parse: give KIND and FILE (see sorvikan-cli --help)");
    const std::string& kind = args.positional[0];
    std::string bytes, error;
    if (!core::readWholeFile(args.positional[1], bytes, error)) fail("parse: " + error);
    // The page as the site served it, converted the way a GET is.
    std::string page = net::EucToSjis(bytes);

    if (kind == "item") {
        std::int32_t serverNumber = 0;
        // The server number must parse as an int32 and not be negative; without the option it
        // stays 0.
        if (auto n = args.value("server-number")) {
            auto value = parseInt32(*n);
            if (!value || *value < 0)
                fail("parse: --server-number takes a whole number of 0 or more");
            serverNumber = *value;
        }
        std::string prefix = args.value("page-url").value_or("");
        core::CVeltoDoc doc;
        // The auction is created by a document, so it is built the same way as auctions in a list.
        std::unique_ptr<core::AucItem> item = doc.createAuction();
        site::ItemPageReading reading = site::readItemPage(page, parseNow(args));
        site::applyItemPage(*item, reading, page, serverNumber, engineText(prefix, "--page-url"));
        Json j = auctionJson(*item);
        // The job status and message are added so the output shows how the reading judged the
        // page.
        j["AucItemValue"] = static_cast<int>(item->AucItemValue);
        j["AucItemMsg"] = toUtf8(item->AucItemMsg);
        // Indent 2 with the replace handler, so bytes that are not valid UTF-8 print as
        // replacement characters instead of making dump throw.
        context.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    if (kind == "seller") {
        core::Person person("");
        // Both forms of rating page, with and without ratings, are read, and the person is then
        // marked Done.
        if (site::isRatingPageWithoutRatings(page) || site::isRatingPageWithRatings(page)) {
            site::applySellerRating(person, site::readSellerRatingPage(page));
            person.PersonInfoValue = core::JobStatus::Done;
        } else {
            // What the seller job reports for a page that is no rating page.
            person.PersonInfoValue = core::JobStatus::Failed;
            person.PersonInfoMsg = std::string(core::text(core::TextId::BadResponse));
        }
        Json j{{"IsStore", person.IsStore},
               {"TotalRatings", person.TotalRatings},
               {"GoodRatings", person.GoodRatings},
               {"BadRatings", person.BadRatings},
               {"PersonInfoValue", static_cast<int>(person.PersonInfoValue)},
               {"PersonInfoMsg", toUtf8(person.PersonInfoMsg)}};
        context.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    // A next link as the job would request it: relative ones completed with --host.
    auto nextLink = [&](const std::string& link) {
        auto host = args.value("host");
        // With no link or no --host, the link prints as read.
        if (link.empty() || !host) return link;
        return site::absoluteAddress("http://" + engineText(*host, "--host") + "/", link);
    };
    if (kind == "watchlist") {
        site::WatchListPage reading = site::readWatchListPage(page);
        // Only an Invalid page stops the command; an Empty page is valid and shows through the
        // empty flag.
        if (reading.kind == site::WatchListPage::Kind::Invalid)
            failWithText(core::text(core::TextId::BadResponse));
        Json entries = Json::array();
        for (const std::string& id : reading.auctionIds)
            entries.push_back({{"AuctionId", toUtf8(id)}});
        Json j{{"entries", entries},
               {"empty", reading.kind == site::WatchListPage::Kind::Empty},
               {"next", toUtf8(nextLink(reading.nextLink))}};
        context.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    if (kind == "bidhist") {
        site::BidLogPage reading = site::readBidLogPage(page, parseNow(args));
        if (!reading.valid) failWithText(core::text(core::TextId::BadResponse));
        Json entries = Json::array();
        for (const site::BidHistoryEntry& e : reading.entries) {
            entries.push_back(
                {{"time",
                  {{"status", static_cast<int>(e.time.status())}, {"value", e.time.value()}}},
                 {"type", e.type},
                 {"bidder", toUtf8(e.bidder)},
                 {"amount", e.amount},
                 {"text", toUtf8(e.text)}});
        }
        Json j{{"entries", entries}, {"next", toUtf8(nextLink(reading.nextLink))}};
        context.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    if (kind == "listing") {
        site::ListingPageReading reading =
            site::readListingPage(core::loadSiteConfig(context.settings), page, "");
        if (!reading.valid) failWithText(core::text(core::TextId::BadResponse));
        site::SearchResultList found;
        // Entries are printed from the SearchResultList that add filled, not straight from the
        // reader's list.
        for (site::SearchResultEntry& entry : reading.entries) found.add(std::move(entry));
        Json entries = Json::array();
        for (const site::SearchResultEntry& entry : found.entries())
            entries.push_back({{"ServerNumber", entry.ServerNumber},
                               {"AuctionId", toUtf8(entry.AuctionId)},
                               {"Title", toUtf8(entry.Title)},
                               {"SellerId", toUtf8(entry.SellerId)}});
        Json j{{"entries", entries}, {"next", toUtf8(nextLink(reading.next))}};
        context.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    fail("parse: unknown page kind \"" + kind + "\" (item, seller, watchlist, bidhist, listing)");
}

}  // namespace

bool runJobsAndReport(CliContext& context, core::CVeltoDoc& doc,
                      const std::function<std::vector<std::string>(JobSession&)>& start) {
    // The JobSession lives for this call only, so the document gets its jobs port back before the
    // caller saves.
    JobSession session(context, doc);
    std::vector<std::string> ids = start(session);
    // A timeout throws, so the caller's save after this call does not run, and refresh leaves the
    // file as it was.
    if (!session.waitForJobs()) fail("the site did not answer in time");
    bool ok = true;
    for (const std::string& id : ids) {
        const core::AucItem* item = doc.findAuction(id);
        // An id no longer in the document prints no line and does not count as failed.
        if (!item) continue;
        // Only Failed counts against the result; every other status is printed and passes.
        if (item->AucItemValue == core::JobStatus::Failed) ok = false;
        context.out << statusLine(*item) << '\n';
    }
    return ok;
}

// refresh is ListUse::Write, so it runs under the edit lock but is refused while an owner runs;
// parse names no ListUse.
std::vector<CommandSpec> networkCommands() {
    return {
        {"refresh", {{"thumbnails", false}}, runRefresh, ListUse::Write},
        {"parse",
         {{"now", true}, {"server-number", true}, {"page-url", true}, {"host", true}},
         runParse},
    };
}

}  // namespace sorvikan::cli
