/*
 * Runs `runFetchDiagnostic` through an `InternetSession` whose route sends the site's host names
 * to a local server. The request is a POST that sets a cookie and redirects, and the checks cover
 * the result, the dump folder and the printed report. A second run, against a closed port, checks
 * the failure report. `printFetchDiagnostic` is called with true and then false, and the expected
 * output shows the body printed after the headers in the first case.
 */
#include "net/fetch_diagnostic.h"

#include <gtest/gtest.h>

#include <sstream>

#include "loopback_server.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/temp_folder.h"

namespace sorvikan::net {
namespace {

TEST(FetchDiagnostic, ReportsTheExchangeThroughTheSession) {
    testing::LoopbackServer site;
    std::string posted;
    // Records the posted body, sets a cookie on the 302, and lets /done echo the Cookie header.
    // The final body therefore proves the cookie was stored from the redirect and sent with the
    // next request.
    site.server.Post("/login", [&posted](const httplib::Request& req, httplib::Response& res) {
        posted = req.body;
        res.set_header("Set-Cookie", "sid=s3cr3t; domain=.sorvikan.test; path=/");
        res.set_redirect("/done?x=1", 302);
    });
    site.server.Get("/done", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("done " + req.get_header_value("Cookie"), "text/plain");
    });
    site.start();
    std::string error;
    auto scratch = TempFolder::create(error);
    ASSERT_TRUE(scratch) << error;

    SessionOptions options;
    options.waitTimeout = std::chrono::seconds(5);
    // The route points the site's domains at the loopback port, so addresses keep the site host
    // name.
    options.route.target = "127.0.0.1:" + std::to_string(site.port());
    options.route.domains = {"sorvikan.test"};
    CookieJar jar;
    InternetSession session(options, scratch->path() / "dumps", &jar);

    FetchDiagnosticRequest request;
    request.address = "http://login.sorvikan.test/login";
    request.postBody = "a=1";
    // The expectations show the dump writes files for this request only: the folder is not empty
    // afterwards, yet the session's dump is off again.
    request.dump = true;
    FetchDiagnosticResult result = runFetchDiagnostic(session, "user", request);
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(posted, "a=1");
    EXPECT_EQ(result.body, "done sid=s3cr3t");
    EXPECT_FALSE(session.dump().enabled());
    EXPECT_FALSE(std::filesystem::is_empty(scratch->path() / "dumps"));

    std::ostringstream out;
    printFetchDiagnostic(result, true, out);
    std::string printed = out.str();
    // The report starts with the status, the address after the redirect, and then the headers.
    EXPECT_EQ(printed.find("status: 200\naddress: http://login.sorvikan.test/done?x=1\nheaders:\n  "
                           "HTTP/1.1 200 OK\n"),
              0u)
        << printed;
    // "done sid=s3cr3t" is 4 + 1 + 10 = 15 bytes.
    EXPECT_NE(printed.find("body bytes: 15\n"), std::string::npos);
    EXPECT_TRUE(printed.ends_with("\n\ndone sid=s3cr3t"));

    // A failure prints the user's text in UTF-8.
    request.address = "http://login.sorvikan.test:1/";
    site.stop();
    // A route to a closed port makes the connection fail.
    options.route.target = "127.0.0.1:" + std::to_string(testing::closedPort());
    InternetSession refused(options, {}, &jar);
    result = runFetchDiagnostic(refused, "user", request);
    EXPECT_FALSE(result.completed);
    out.str("");
    printFetchDiagnostic(result, false, out);
    // The error line carries the user-facing text in UTF-8, followed by the opening of a
    // parenthesised detail.
    EXPECT_NE(out.str().find("error: サーバーに接続できませんでした ("), std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace sorvikan::net
