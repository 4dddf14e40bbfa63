/*
 * Runs one GET or POST through an HttpClient on the session and copies the status, final address,
 * cookie-masked headers and body into the result; printFetchDiagnostic then writes that result as
 * text lines. When the request asks for a dump, the session's dump is switched on for this one
 * exchange and then put back as it was.
 */
#include "net/fetch_diagnostic.h"

#include <ostream>

#include "core/cp932.h"
#include "core/text_table.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/traffic_dump.h"

namespace sorvikan::net {

FetchDiagnosticResult runFetchDiagnostic(InternetSession& session, std::string_view userKey,
                                         const FetchDiagnosticRequest& request) {
    FetchDiagnosticResult result;
    TrafficDump& dump = session.dump();
    bool wasEnabled = dump.enabled();
    // Only a requested dump forces the switch, and the earlier state is saved first so that it can
    // be restored afterwards.
    if (request.dump) dump.setEnabled(true);

    HttpClient client(session, std::string(userKey));
    result.completed = request.postBody ? client.postUrl(request.address, *request.postBody)
                                        : client.getUrl(request.address);
    if (request.dump) dump.setEnabled(wasEnabled);
    // The folder is reported when the dump is still on, or when it was on for this exchange only.
    if (dump.enabled() || request.dump) result.dumpFolder = dump.folder();

    result.status = client.status();
    result.finalAddress = client.finalAddress();
    result.rawHeaders = maskCookieValues(client.rawHeaders());
    client.takeBody(result.body);
    // On failure, accepted stays false and the error comes from the client, not from the status.
    if (!result.completed) {
        result.error = client.errorText();
        result.detail = client.lastError().detail;
        return result;
    }
    // The same rules as the site jobs' fetches, applied to the last response.
    int status = result.status;
    // A GET answered with 503 is accepted, while a POST answered with 503 is not.
    result.accepted = request.postBody ? status < 300 : (status <= 299 || status == 503);
    if (!result.accepted) result.error = core::text(core::TextId::CannotConnect);
    return result;
}

void printFetchDiagnostic(const FetchDiagnosticResult& result, bool withBody, std::ostream& out) {
    out << "status: " << result.status << '\n';
    out << "address: " << result.finalAddress << '\n';
    if (!result.error.empty() || !result.detail.empty()) {
        out << "error: " << core::cp932::toUtf8(result.error);
        if (!result.detail.empty()) out << " (" << result.detail << ')';
        out << '\n';
    }
    out << "headers:\n";
    std::string_view headers = result.rawHeaders;
    // Headers are split on CRLF. A last line without CRLF is still printed before the loop stops,
    // so "A\r\nB" prints "A" and then "B".
    while (!headers.empty()) {
        std::size_t end = headers.find("\r\n");
        out << "  " << headers.substr(0, end) << '\n';
        if (end == std::string_view::npos) break;
        headers.remove_prefix(end + 2);
    }
    out << "body bytes: " << result.body.size() << '\n';
    if (!result.dumpFolder.empty()) out << "dumps: " << result.dumpFolder.string() << '\n';
    if (withBody) {
        out << '\n';
        // The body goes out as raw bytes, with no conversion to UTF-8.
        out.write(result.body.data(), static_cast<std::streamsize>(result.body.size()));
    }
}

}  // namespace sorvikan::net
