#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../net/loopback_server.h"
#include "cli/cli_app.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;

// The diagnostic goes through the program's own session: the site's host name reaches the
// ConnectTo address, and redirections are followed the way the jobs follow them.
TEST(FetchCommand, ReachesTheSiteThroughConnectToAndReportsTheExchange) {
    net::testing::LoopbackServer site;
    std::string seenHost;
    site.server.Get("/jp/auction/x1", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/jp/auction/x1/moved");
        seenHost = req.get_header_value("Host");
    });
    site.server.Get("/jp/auction/x1/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>page</html>", "text/html");
    });
    site.server.Get("/gone",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    site.start();

    std::string pattern = (fs::temp_directory_path() / "fetch_test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the new directory's
    // path; a null return means no directory was made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    fs::path config = dir / "settings.ini";
    std::ofstream(config) << "[Site]\nConnectTo=127.0.0.1:" << site.port() << "\n";

    // Every run gets --config in front so it reads the ConnectTo file, with empty input and
    // captured output.
    auto run = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.begin(), {"--config", config.string()});
        std::istringstream in;
        std::ostringstream o, e;
        int status = runCli(args, in, o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    ASSERT_EQ(
        run({"fetch", "http://page.auctions.sorvikan.test/jp/auction/x1", "--body"}, out, err), 0)
        << err;
    EXPECT_EQ(seenHost, "page.auctions.sorvikan.test");
    EXPECT_NE(out.find("status: 200"), std::string::npos) << out;
    EXPECT_NE(out.find("address: http://page.auctions.sorvikan.test/jp/auction/x1/moved"),
              std::string::npos)
        << out;
    // 17 is the length of "<html>page</html>", the body of the page the redirect leads to.
    EXPECT_NE(out.find("body bytes: 17"), std::string::npos) << out;
    EXPECT_NE(out.find("<html>page</html>"), std::string::npos);

    // A 404 still prints its status but makes the command exit with 1, as does a fetch with no
    // address.
    EXPECT_EQ(run({"fetch", "http://page.auctions.sorvikan.test/gone"}, out, err), 1);
    EXPECT_NE(out.find("status: 404"), std::string::npos) << out;
    EXPECT_EQ(run({"fetch"}, out, err), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvikan::cli
