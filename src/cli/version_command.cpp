// version: the running version beside the latest one the product server names.

#include <ostream>

#include "cli/cli_session.h"
#include "cli/tool_commands.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "tools/version_check.h"

namespace sorvikan::cli {
namespace {

using core::cp932::toUtf8;

void runVersion(CliContext& context, const ParsedArgs& args) {
    if (!args.positional.empty()) fail("version: takes no arguments (see sorvikan-cli --help)");
    CliSession session(context);
    // The connection uses the session's client factory and nothing else; a failed check ends the
    // command with its error text in UTF-8.
    const tools::VersionCheck check = tools::checkVersion(
        net::ConnectionInfo{session.clientFactory(), {}, nullptr}, session.site(), nullptr);
    if (check.failed) fail("version: " + toUtf8(check.error));
    const tools::VersionVerdict& verdict = check.verdict;
    // Prints three lines: the running version, the latest version the check shows, and the
    // verdict's message, each label and text converted to UTF-8.
    context.out << toUtf8(core::text(core::TextId::CurrentVersion)) << verdict.running << '\n'
                << toUtf8(core::text(core::TextId::LatestVersion)) << toUtf8(verdict.latestShown)
                << '\n'
                << toUtf8(verdict.message) << '\n';
}

}  // namespace

CommandSpec versionCommand() {
    // The command takes no options.
    return {"version", {}, runVersion};
}

}  // namespace sorvikan::cli
