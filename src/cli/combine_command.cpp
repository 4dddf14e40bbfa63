// combine: the stored pages of auctions one below the other in one HTML file.

#include <algorithm>
#include <ostream>

#include "cli/list_file_access.h"
#include "cli/tool_commands.h"
#include "cli/tool_support.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/site_config.h"
#include "tools/combined_page.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;

void runCombine(CliContext& context, const ParsedArgs& args) {
    ParsedArgs named = args;
    std::optional<std::string> output = args.value("output");
    // "-o OUT" as well as "--output OUT".
    if (auto o = std::find(named.positional.begin(), named.positional.end(), "-o");
        o != named.positional.end()) {
        if (output || o + 1 == named.positional.end())
            fail("combine: give the output file once, with -o OUT.html");
        output = *(o + 1);
        named.positional.erase(o, o + 2);
    }
    if (!output || output->empty()) fail("combine: give the output file with -o OUT.html");
    needListAndAuctions(named, "combine");
    core::CVeltoDoc doc;
    loadList(context, named.positional[0], doc);
    const auto items = namedAuctions(doc, named, "combine");

    const core::SiteConfig site = core::loadSiteConfig(context.settings);
    // Built from the stored item pages, which carry the account's bid form keys.
    core::AtomicFile file{fs::path(*output), core::AtomicFile::Mode::Private};
    if (!file.open() || !file.write(tools::combinedPage(items, site)) || !file.commit())
        fail("combine: " + *output + ": " + file.error());
    context.out << *output << '\n';
}

}  // namespace

CommandSpec combineCommand() {
    return {"combine", {{"output", true}}, runCombine};
}

}  // namespace sorvikan::cli
