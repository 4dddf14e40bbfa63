#pragma once

// One exchange through the program's own session (site routing, cookies, redirections, dumps),
// reported in full: what `sorvikan-cli fetch` shows when a page does not read as expected.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::net {

class InternetSession;

struct FetchDiagnosticRequest {
    std::string address;
    // A form body to POST instead of a GET.
    std::optional<std::string> postBody;
    // Dump this exchange even when the debug log is off.
    bool dump = false;
};

struct FetchDiagnosticResult {
    // A response arrived (after the redirections the client followed).
    bool completed = false;
    // The status is one a site job accepts (below 300, or 503 for a GET).
    bool accepted = false;
    int status = 0;
    std::string finalAddress;
    // Status line and headers with cookie values masked.
    std::string rawHeaders;
    std::string body;
    // The user's text for a failure (CP932), and libcurl's explanation.
    std::string error;
    std::string detail;
    // Where the dump files went; empty when nothing was dumped.
    std::filesystem::path dumpFolder;
};

FetchDiagnosticResult runFetchDiagnostic(InternetSession& session, std::string_view userKey,
                                         const FetchDiagnosticRequest& request);

// Prints status, final address, headers and body size as UTF-8 lines; the body follows after
// an empty line when withBody is set.
void printFetchDiagnostic(const FetchDiagnosticResult& result, bool withBody, std::ostream& out);

}  // namespace sorvikan::net
