/*
 * Runs the search command: loads one list file, builds the search dialog's filter from --include
 * and --exclude on top of the stored settings, searches every auction that is not a marker, and
 * prints each hit as its ID and UTF-8 title separated by a tab.
 */
#include "cli/search_command.h"

#include <ostream>

#include "cli/list_file_access.h"
#include "core/cp932.h"
#include "core/velto_doc.h"
#include "tools/document_search.h"
#include "tools/search_inside_form.h"

namespace sorvikan::cli {
namespace {

void runSearch(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1) fail("search: give the list file (see sorvikan-cli --help)");
    const std::string include = engineText(args.value("include").value_or(""), "--include");
    const std::string exclude = engineText(args.value("exclude").value_or(""), "--exclude");

    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    // The search dialog's own filter: its other criteria keep what the desktop program stored.
    // The settings file itself is not written.
    tools::SearchInsideForm form(context.settings);
    // commit returns a refusal text when the keywords are rejected, and the command stops with it;
    // the third argument is true unless --html is given.
    if (auto refusal = form.commit(include, exclude, !args.has("html"))) failWithText(*refusal);

    std::vector<core::AucItem*> items;
    for (core::AucItem* item : doc.auctions())
        if (!item->isMarker()) items.push_back(item);
    tools::searchAuctions(doc, items, form.filter());
    for (const core::AucItem* item : items)
        if (item->HitFlag)
            context.out << item->AuctionId << '\t' << core::cp932::toUtf8(item->Title) << '\n';
}

}  // namespace

CommandSpec searchCommand() {
    return {"search", {{"include", true}, {"exclude", true}, {"html", false}}, runSearch};
}

}  // namespace sorvikan::cli
