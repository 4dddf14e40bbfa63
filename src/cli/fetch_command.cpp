/*
 * Implements the fetch command: it sends one request to the given address through the program's
 * own session, carrying a post body when --post is given, and prints the diagnostic, including the
 * body under --body.
 */
#include "cli/fetch_command.h"

#include "cli/cli_session.h"
#include "net/fetch_diagnostic.h"

namespace sorvikan::cli {
namespace {

void runFetch(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        fail("fetch: give exactly one address (see sorvikan-cli --help)");
    CliSession session(context);
    net::FetchDiagnosticRequest request;
    request.address = args.positional[0];
    if (auto body = args.value("post")) request.postBody = *body;
    request.dump = args.has("dump");
    net::FetchDiagnosticResult result = net::runFetchDiagnostic(session.session(), "", request);
    net::printFetchDiagnostic(result, args.has("body"), context.out);
    // The result is printed before this check, so a rejected answer is still shown in full.
    if (!result.completed || !result.accepted)
        fail("fetch: the site jobs would not accept this answer");
}

}  // namespace

CommandSpec fetchCommand() {
    return {"fetch", {{"post", true}, {"body", false}, {"dump", false}}, runFetch};
}

}  // namespace sorvikan::cli
