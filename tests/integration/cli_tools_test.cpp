// The companion's tool commands as a user drives them against the stand-in site.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../sim/account_test_support.h"
#include "../site/site_test_support.h"
#include "cli/cli_app.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "sorvikan/version.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using core::cp932::toUtf8;

// Builds on `AccountSiteTest`, which supplies the running `site`, `withData`, `auction` and `now`
// used below; the base `SetUp` runs first so that the site's port exists before the settings file
// names it.
class CliToolsTest : public sim::testing::account::AccountSiteTest {
protected:
    void SetUp() override {
        AccountSiteTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "cli_tools.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir / "settings.ini")
            << "[Site]\nConnectTo=127.0.0.1:" << site.port()
            << "\n[Option]\nSecretKeyFolder=" << (m_dir / "keys").string() << "\n";
        m_list = (m_dir / "list.qvl").string();
        // The list is created with the account taro and its password given on stdin, then x1001 to
        // x1003 are fetched, so every test starts with three auctions and their pages in the list.
        ASSERT_EQ(
            run({"new", m_list, "--user", "taro", "--password-stdin"}, nullptr, "tar0-pass\n"), 0)
            << m_err;
        ASSERT_EQ(run({"add", m_list, "x1001", "x1002", "x1003", "--fetch"}), 0) << m_err;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int run(std::vector<std::string> args, std::string* out = nullptr,
            const std::string& input = {}) {
        args.insert(args.begin(), {"--config", (m_dir / "settings.ini").string()});
        std::istringstream in(input);
        std::ostringstream o, e;
        int status = runCli(args, in, o, e);
        if (out) *out = o.str();
        m_err = e.str();
        return status;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    std::string saved(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / name;
        // Written in binary mode so that encoded pages keep their bytes exactly; the returned path
        // is then handed to `parse`.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_dir;
    std::string m_list;
    std::string m_err;
};

TEST_F(CliToolsTest, WatchListRegistrationAndImport) {
    std::string out;
    ASSERT_EQ(run({"watch", m_list, "x1001", "x1002"}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, "x1001\t")) << out;
    EXPECT_TRUE(has(out, "\tok\n")) << out;
    // Watching an id a second time exits 1 and prints the site's already-watched text, which is
    // converted from CP932 to UTF-8 to match the output.
    EXPECT_EQ(run({"watch", m_list, "x1001"}, &out), 1);
    EXPECT_TRUE(has(out, toUtf8(core::text(core::TextId::AlreadyWatched)))) << out;
    EXPECT_EQ(run({"watch", m_list, "nosuch"}), 1);
    EXPECT_TRUE(has(m_err, "no auction nosuch")) << m_err;

    // An auction watched elsewhere comes into the list with its page.
    withData([&](sim::SiteData& data) { data.watchLists["taro"].push_back("x1004"); });
    // x1004 was added to the site's watch list directly, so `watchlist` must import it with its
    // title, and `show` then counts four auctions.
    ASSERT_EQ(run({"watchlist", m_list}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, "x1004\t" + auction("x1004").title)) << out;
    ASSERT_EQ(run({"show", m_list}, &out), 0);
    EXPECT_EQ(Json::parse(out)["auctions"].size(), 4u);

    withData([&](sim::SiteData& data) { data.watchLists["taro"].clear(); });
    ASSERT_EQ(run({"watchlist", m_list}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, toUtf8(core::text(core::TextId::WatchListEmpty)))) << out;

    // A wrong password stops before anything is asked of the list.
    ASSERT_EQ(run({"account", m_list, "--user", "taro", "--password-stdin"}, nullptr, "wrong\n"), 0)
        << m_err;
    // The `account` command stored "wrong" as the password and still exited 0; only the next
    // sign-in fails, so `watchlist` exits 1 with the wrong-id text on stderr.
    EXPECT_EQ(run({"watchlist", m_list}, &out), 1);
    EXPECT_TRUE(has(m_err, toUtf8(core::text(core::TextId::WrongIdOrPassword)))) << m_err;
    EXPECT_FALSE(has(m_err, "wrong")) << "the password is never shown";
}

TEST_F(CliToolsTest, HistoryAndAnalysis) {
    withData([&](sim::SiteData& data) {
        // Both auctions get the same log, which starts an hour ago at 1000 and has a bid by hanako
        // 60,000,000 µs later at 1200, so the analysis counts two auctions and hanako's row shows
        // 2 and 2.
        const sim::WallMicros t = now() - 3600 * sim::kMicrosPerSecond;
        for (const char* id : {"x1001", "x1002"}) {
            data.auctions[id].log = {
                {t, sim::BidLogEntry::Kind::Start, "", 1000, {}},
                {t + 60'000'000, sim::BidLogEntry::Kind::Bid, "hanako", 1200, {}}};
        }
    });
    std::string out;
    ASSERT_EQ(run({"history", m_list, "x1001", "x1002", "--analyse"}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, "x1001\t" + auction("x1001").title + "\n" +
                             toUtf8(core::text(core::TextId::DateTime)) + "\t\thanako\n"))
        << out;
    EXPECT_TRUE(has(out, "\t1,200\n")) << out;
    EXPECT_TRUE(has(out, toUtf8(core::text(core::TextId::AuctionCountLabel)) + "2\n")) << out;
    EXPECT_TRUE(has(out, "hanako\t2\t2\n")) << out;
    // `history` with no ids exits 1.
    EXPECT_EQ(run({"history", m_list}), 1);
}

TEST_F(CliToolsTest, ReportsOnlyWithYes) {
    std::string out;
    ASSERT_EQ(run({"report", m_list, "x1001"}, &out), 0) << m_err;
    // Without `--yes` the command only prints the request it would send and the site records
    // nothing; with `--yes` exactly one report with category 1005 arrives.
    EXPECT_TRUE(has(out, "aID=x1001&rating=1005")) << out;
    withData([&](sim::SiteData& data) { EXPECT_TRUE(data.reports.empty()); });

    ASSERT_EQ(run({"report", m_list, "x1001", "--yes"}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, "x1001\t")) << out;
    withData([&](sim::SiteData& data) {
        ASSERT_EQ(data.reports.size(), 1u);
        EXPECT_EQ(data.reports[0].category, 1005);
    });
}

TEST_F(CliToolsTest, CombinedPage) {
    const std::string output = (m_dir / "out.html").string();
    // Built from pages fetched while signed in: private, even over a file open to others.
    std::ofstream(output) << "old";
    // The file already exists with mode 0644, so the check after `combine` shows that an existing
    // file's mode is narrowed to owner read and write rather than kept.
    std::filesystem::permissions(output, std::filesystem::perms(0644));
    ASSERT_EQ(run({"combine", m_list, "x1001", "x1002", "-o", output}), 0) << m_err;
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string page, error;
    ASSERT_TRUE(core::readWholeFile(output, page, error)) << error;
    // Rows end in CRLF and each auction gets its own class; the title is searched for in CP932
    // because that is how the page's bytes are encoded.
    EXPECT_TRUE(has(page, "<tr><td class=\"myclass1\">\r\n"));
    EXPECT_TRUE(has(page, "<tr><td class=\"myclass2\">\r\n"));
    EXPECT_TRUE(has(page, core::cp932::fromUtf8(auction("x1002").title)));
    // Both a missing `-o` and a missing list of auctions make `combine` exit 1.
    EXPECT_EQ(run({"combine", m_list, "x1001"}), 1) << "no output file named";
    EXPECT_EQ(run({"combine", m_list, "-o", output}), 1) << "no auction named";
}

TEST_F(CliToolsTest, ClockAndVersion) {
    std::string out;
    ASSERT_EQ(run({"clock"}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, " UTC\n")) << out;
    EXPECT_TRUE(has(out, "offset:")) << out;

    ASSERT_EQ(run({"version"}, &out), 0) << m_err;
    EXPECT_TRUE(
        has(out, toUtf8(core::text(core::TextId::CurrentVersion)) + sorvikan::kVersion + "\n"))
        << out;
    // Once the site reports 9.99 as the latest version, `version` prints that number followed by
    // the new-version notice.
    withData([&](sim::SiteData& data) { data.latestVersion = "9.99"; });
    ASSERT_EQ(run({"version"}, &out), 0) << m_err;
    EXPECT_TRUE(has(out, toUtf8(core::text(core::TextId::LatestVersion)) + "9.99\n" +
                             toUtf8(core::text(core::TextId::NewVersionAvailable))))
        << out;
}

TEST_F(CliToolsTest, ParseWatchListAndBidLogPages) {
    // The watch-list page is encoded with `eucJp` and carries one checkbox id and a relative
    // next-page link; `--host` turns that link into an absolute http URL.
    const std::string list =
        saved("watch.html",
              site::testing::eucJp("<B>開催中のオークション</B><TH>残り時間</TH>"
                                   "<input type=\"checkbox\" name=\"aidlist\" value=\"x1001\">"
                                   "<A HREF=\"/jp/show/watchlist?apg=2\">\n次の20件</A>"));
    std::string out;
    ASSERT_EQ(run({"parse", "watchlist", list, "--host", "my.example.test"}, &out), 0) << m_err;
    Json j = Json::parse(out);
    EXPECT_EQ(j["entries"], Json::parse(R"([{"AuctionId": "x1001"}])"));
    EXPECT_EQ(j["empty"], false);
    EXPECT_EQ(j["next"], "http://my.example.test/jp/show/watchlist?apg=2");
    const std::string none =
        saved("none.html",
              site::testing::eucJp("開催中のオークション 登録しているオークションはありません"));
    // A page holding the no-entries text parses with `empty` set to true.
    ASSERT_EQ(run({"parse", "watchlist", none}, &out), 0) << m_err;
    EXPECT_EQ(Json::parse(out)["empty"], true);

    withData([&](sim::SiteData& data) {
        // Sixty bids are logged, but the site's log page holds only fifty; its next link stays
        // relative because this parse is given no host.
        for (int i = 0; i < 60; ++i)
            data.auctions["x1001"].log.push_back(
                {now(), sim::BidLogEntry::Kind::Bid, "taro", 1000 + i, {}});
    });
    auto log = site.get(site.server().site().itemPageHost(), "/jp/show/bid_hist?aID=x1001&typ=log");
    ASSERT_TRUE(log);
    const std::string logPage = saved("log.html", log->body);
    ASSERT_EQ(run({"parse", "bidhist", logPage}, &out), 0) << m_err;
    j = Json::parse(out);
    EXPECT_EQ(j["entries"].size(), 50u);
    EXPECT_EQ(j["entries"][0]["bidder"], "taro");
    EXPECT_EQ(j["entries"][0]["type"], 2);
    EXPECT_EQ(j["entries"][0]["time"]["status"], 0);
    EXPECT_EQ(j["next"], "/jp/show/bid_hist?aID=x1001&typ=log&apg=2");

    // Pages the readers reject: the job's text on stderr, exit 1.
    const std::string login = saved("login.html", "<html>login</html>");
    // A page with none of the expected markers is rejected by both readers, each exiting 1 with
    // the bad-response text on stderr.
    for (const char* kind : {"watchlist", "bidhist"}) {
        EXPECT_EQ(run({"parse", kind, login}), 1);
        EXPECT_TRUE(has(m_err, toUtf8(core::text(core::TextId::BadResponse)))) << m_err;
    }
}

}  // namespace
}  // namespace sorvikan::cli
