/*
 * Implements the import command: the listing pages named after the list file are read by a
 * search-result job, and each auction found is offered to a take-in import with an optional
 * filter. The addresses are checked against the session's site settings before the job starts, and
 * the import's jobs are waited for through the session. Each found auction is then reported as
 * kept, dropped or already in the list, and the list is saved before the command fails for pages
 * that could not be read.
 */
#include "cli/import_command.h"

#include <memory>
#include <ostream>
#include <unordered_set>

#include "cli/job_session.h"
#include "cli/list_file_access.h"
#include "core/cp932.h"
#include "core/site_addresses.h"
#include "site/search_result_job.h"
#include "tools/auction_filter.h"
#include "tools/take_in_import.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using core::cp932::toUtf8;

// Reads an option the caller has already checked is present; a non-numeric or negative value fails
// with the option's name.
std::int32_t nonNegative(const ParsedArgs& args, std::string_view name) {
    const std::string text = *args.value(name);
    auto value = parseInt32(text);
    if (!value || *value < 0)
        fail("import: --" + std::string(name) + " takes a whole number of 0 or more");
    return *value;
}

// Payment bits as a number, decimal or 0x-prefixed hexadecimal.
std::int32_t paymentBits(const std::string& text) {
    std::optional<std::int32_t> value;
    // The hex form takes at most two digits: "0x1F" becomes 1*16+15 = 31, while "0x100" fails the
    // length check; a bad digit ends the loop with ok false.
    if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
        std::int32_t bits = 0;
        bool ok = text.size() <= 4;
        for (std::size_t i = 2; ok && i < text.size(); ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            ok = digit >= 0;
            bits = bits * 16 + digit;
        }
        if (ok) value = bits;
    } else {
        value = parseInt32(text);
    }
    // Decimal or hex, the value must be non-negative and have no bit outside kPayAll.
    if (!value || *value < 0 || (*value & ~tools::kPayAll) != 0)
        fail(
            "import: --pay takes payment bits of 0x1F at most (0x02, 0x04, 0x08, 0x10: the banks)");
    return *value;
}

// The take-in filter the options ask for; none when no filter option is given. Its keywords
// are matched against the whole auction page, as the import wizard's filter does.
std::unique_ptr<tools::AuctionFilter> takeInFilter(const ParsedArgs& args) {
    static constexpr std::string_view kFilterOptions[] = {"include",  "exclude",     "price-from",
                                                          "price-to", "no-store",    "no-reserve",
                                                          "pay",      "no-blacklist"};
    bool any = false;
    for (std::string_view name : kFilterOptions) any = any || args.has(name);
    // No filter object at all when none of the eight options is present.
    if (!any) return nullptr;
    auto filter = std::make_unique<tools::AuctionFilter>();
    if (auto text = args.value("include")) filter->parseInclude(engineText(*text, "--include"));
    if (auto text = args.value("exclude")) filter->parseExclude(engineText(*text, "--exclude"));
    if (args.has("price-from")) filter->setPriceFrom(nonNegative(args, "price-from"));
    if (args.has("price-to")) filter->setPriceTo(nonNegative(args, "price-to"));
    if (auto bits = args.value("pay")) filter->setHowToPay(paymentBits(*bits));
    // These three are set on every filter, to false when their option is absent.
    filter->setExcludeStore(args.has("no-store"));
    filter->setExcludeMinPrice(args.has("no-reserve"));
    filter->setBlacklist(args.has("no-blacklist"));
    return filter;
}

// Only pages of the site that name no auction are list pages; anything else is refused before
// a request is made.
std::vector<std::string> listingAddresses(const core::SiteConfig& site, const ParsedArgs& args) {
    std::vector<std::string> addresses;
    // Index 0 is the list file; every later argument must be a site page that names no auction.
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        const std::string& arg = args.positional[i];
        std::string address = engineText(arg, "the listing address");
        core::AuctionUrlOutcome outcome = core::recognizeAuctionUrl(site, address);
        if (outcome.kind == core::AuctionUrlOutcome::Kind::Auction)
            fail("import: " + arg + " is the page of one auction (add it with the add command)");
        if (outcome.kind != core::AuctionUrlOutcome::Kind::SitePage)
            fail(arg + ": " + toUtf8(outcome.message()));
        addresses.push_back(std::move(address));
    }
    return addresses;
}

void runImport(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() < 2)
        fail(
            "import: give the list file and one or more listing addresses (see sorvikan-cli "
            "--help)");
    const fs::path path = args.positional[0];
    std::int32_t maxPages = 0;
    if (args.has("max-pages")) maxPages = nonNegative(args, "max-pages");
    std::unique_ptr<tools::AuctionFilter> filter = takeInFilter(args);

    core::CVeltoDoc doc;
    loadList(context, path, doc);
    JobSession session(context, doc);
    // Addresses are checked after the list is loaded and the session made, but before the listing
    // job starts.
    const std::vector<std::string> addresses = listingAddresses(session.site(), args);

    site::SearchResultJob listing(session.connection(doc.userId()), session.site(), addresses,
                                  maxPages);
    listing.Start();
    listing.Wait();
    const std::vector<site::SearchResultEntry> entries = listing.takeEntries();
    context.err << "sorvikan-cli: " << listing.pagesRead() << " list pages read, " << entries.size()
                << " auctions found\n";
    bool ok = true;
    // A listing that failed part way still imports what it found, and the command then ends in
    // failure; with nothing found it stops at once, without saving.
    if (listing.failed()) {
        context.err << "sorvikan-cli: " << toUtf8(listing.errorMessage()) << '\n';
        if (entries.empty()) fail("import: nothing to import");
        ok = false;
    }

    // IDs present before the import, so the report can tell auctions already in the list from new
    // ones.
    std::unordered_set<std::string> before;
    for (const core::AucItem* item : doc.auctions()) before.insert(item->AuctionId);
    {
        tools::TakeInImport import(doc, entries, std::move(filter));
        // If the jobs do not finish in time the command fails before the list is saved.
        if (!session.waitForJobs()) fail("the site did not answer in time");
        // Auctions whose job ended without a verdict would wait for ever; they are not taken in.
        if (!import.done()) import.stopRemaining();
    }

    int kept = 0, dropped = 0, known = 0;
    for (const site::SearchResultEntry& entry : entries) {
        std::string outcome;
        std::string title = entry.Title;
        // Each entry is judged by the document after the import: in it before, in it now (kept) or
        // absent (dropped); 10 entries with 2 known and 3 taken in give "10 found: 3 kept, 5
        // dropped, 2 already in the list".
        if (before.contains(entry.AuctionId)) {
            outcome = "already in the list";
            ++known;
        } else if (const core::AucItem* item = doc.findAuction(entry.AuctionId)) {
            title = item->Title;
            outcome = "kept";
            // A kept auction whose page job failed is reported with its message and makes the
            // command fail after saving.
            if (item->AucItemValue == core::JobStatus::Failed) {
                outcome += ": " + toUtf8(item->AucItemMsg);
                ok = false;
            }
            ++kept;
        } else {
            outcome = "dropped";
            ++dropped;
        }
        context.out << entry.AuctionId << '\t' << toUtf8(title) << '\t' << outcome << '\n';
    }
    context.out << entries.size() << " found: " << kept << " kept, " << dropped << " dropped, "
                << known << " already in the list\n";
    // Saved even when ok is false, so the auctions that were taken in are kept.
    saveList(context, path, doc);
    if (!ok) fail("import: some pages could not be read");
}

}  // namespace

CommandSpec importCommand() {
    // Write use: the list is saved after talking to the site, so the command is refused while an
    // owner runs the list.
    return {"import",
            {{"max-pages", true},
             {"include", true},
             {"exclude", true},
             {"price-from", true},
             {"price-to", true},
             {"no-store", false},
             {"no-reserve", false},
             {"pay", true},
             {"no-blacklist", false}},
            runImport,
            ListUse::Write};
}

}  // namespace sorvikan::cli
