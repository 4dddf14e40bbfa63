/*
 * Runs the companion's command entry point `runCli` in-process against a simulated site on
 * loopback, with a fresh scratch folder per test holding a settings file that routes every
 * connection to the site's port, plus a list file. `SetUp` picks up to three live auction ids from
 * the site's data. The tests reach past the program through `state().access` to change prices or
 * read titles, then check what the commands printed or saved by parsing the JSON that `show`
 * prints. `run` puts the config option first, captures stdout into an optional string and keeps
 * stderr in `m_err`.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../sim/sim_test_support.h"
#include "cli/cli_app.h"
#include "sim/demo_catalogue.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The companion as a user drives it against the stand-in site.
class CliNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_site.started());
        std::string pattern = (fs::temp_directory_path() / "cli_net.XXXXXX").string();
        // `mkdtemp` replaces the trailing XXXXXX in the buffer itself, so the pattern string's
        // data is passed and then read back as the folder's path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir / "settings.ini")
            << "[Site]\nConnectTo=127.0.0.1:" << m_site.port()
            << "\n[Option]\nSecretKeyFolder=" << (m_dir / "keys").string() << "\n";
        m_list = (m_dir / "list.qvl").string();
        // Takes the first three auctions that are not deleted, in the map's order; the tests index
        // `m_ids` up to 2, so the catalogue must hold at least three live auctions.
        m_site.server().state().access([&](sim::SiteData& data) {
            for (auto& [id, a] : data.auctions)
                if (!a.deleted && m_ids.size() < 3) m_ids.push_back(id);
        });
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int run(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), {"--config", (m_dir / "settings.ini").string()});
        std::istringstream in;
        std::ostringstream o, e;
        // Stdin is always empty here, and `m_err` is overwritten on each call, so it holds only
        // the last command's stderr.
        int status = runCli(args, in, o, e);
        if (out) *out = o.str();
        m_err = e.str();
        return status;
    }
    Json show() {
        std::string out;
        EXPECT_EQ(run({"show", m_list}, &out), 0) << m_err;
        // `Json::parse` without a callback throws on malformed output, so `show` fails loudly if
        // stdout is not a single JSON document.
        return Json::parse(out);
    }

    sim::testing::RunningSite m_site{sim::demoCatalogue(sim::SiteClock().now(), {})};
    fs::path m_dir;
    std::string m_list;
    std::vector<std::string> m_ids;
    std::string m_err;
};

TEST_F(CliNetworkTest, AddFetchRefreshAndShow) {
    ASSERT_EQ(run({"new", m_list}), 0) << m_err;
    std::string out;
    ASSERT_EQ(run({"add", m_list, m_ids[0], m_ids[1], "--fetch"}, &out), 0) << m_err;
    EXPECT_NE(out.find(m_ids[0] + "\t"), std::string::npos) << out;
    Json doc = show();
    ASSERT_EQ(doc["auctions"].size(), 2u);
    for (const Json& a : doc["auctions"]) {
        EXPECT_FALSE(a["Title"].get<std::string>().empty());
        EXPECT_GT(a["ThumbnailBytes"].get<int>(), 0);
        EXPECT_GT(a["PageHtmlBytes"].get<int>(), 0);
    }

    // The site changes the price; a refresh of one auction brings it into the file.
    m_site.server().state().access(
        [&](sim::SiteData& data) { data.findAuction(m_ids[0])->currentPrice = 123450; });
    ASSERT_EQ(run({"refresh", m_list, m_ids[0]}, &out), 0) << m_err;
    // The refresh's stdout has no line for the second id, which shows that a refresh given ids
    // touches only those ids.
    EXPECT_EQ(out.find(m_ids[1]), std::string::npos) << "only the named auction is refreshed";
    doc = show();
    for (const Json& a : doc["auctions"])
        if (a["AuctionId"] == m_ids[0]) {
            EXPECT_EQ(a["CurrentPrice"], 123450);
        }

    // A dead site: the refresh reports the failure, exits 1 and keeps what the file had.
    m_site.server().stop();
    // With the server stopped, a refresh of the whole list exits 1 yet still prints a line for
    // each auction, and the saved fields stay as they were.
    ASSERT_EQ(run({"refresh", m_list}, &out), 1);
    EXPECT_NE(out.find(m_ids[0]), std::string::npos);
    doc = show();
    EXPECT_FALSE(doc["auctions"][0]["Title"].get<std::string>().empty());
    // An id that is not in the list also makes a refresh exit 1.
    EXPECT_EQ(run({"refresh", m_list, "nosuch"}), 1);
}

TEST_F(CliNetworkTest, ParseReadsASavedPageAsTheJobsDo) {
    auto page = m_site.get("page." + m_site.server().site().siteTopHost, "/jp/auction/" + m_ids[2]);
    ASSERT_TRUE(page);
    std::string body = page->body;
    if (page->status == 302) {
        std::string location = page->get_header_value("Location");
        auto host = location.substr(7, location.find('/', 7) - 7);
        page = m_site.get(host, location.substr(location.find('/', 7)));
        ASSERT_TRUE(page);
        body = page->body;
    }
    fs::path saved = m_dir / "item.html";
    std::ofstream(saved, std::ios::binary) << body;
    std::string out;
    // `--now` gives a fixed time to read the page against, and `EndTime.status` 0 is expected with
    // it.
    ASSERT_EQ(run({"parse", "item", saved.string(), "--now", "2026-12-16 12:00:00"}, &out), 0)
        << m_err;
    Json item = Json::parse(out);
    EXPECT_EQ(item["AucItemValue"], 2);
    std::string title;
    m_site.server().state().access(
        [&](sim::SiteData& data) { title = data.findAuction(m_ids[2])->title; });
    EXPECT_EQ(item["Title"], title);
    EXPECT_EQ(item["EndTime"]["status"], 0);

    // Each of these exits 1: an unknown page kind, a missing file, and a `--now` value that is not
    // a date.
    EXPECT_EQ(run({"parse", "nonsense", saved.string()}), 1);
    EXPECT_EQ(run({"parse", "item", (m_dir / "missing.html").string()}), 1);
    EXPECT_EQ(run({"parse", "item", saved.string(), "--now", "yesterday"}), 1);
}

}  // namespace
}  // namespace sorvikan::cli
