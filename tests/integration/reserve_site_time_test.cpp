/*
 * Runs the command-line program in-process against a local simulated auction site whose clock is
 * shifted from the machine's, and checks that `reserve` accepts or refuses an auction near its end
 * by the site's clock. The fixture owns the site, a scratch folder with settings routed to it, and
 * a list file. `control` steers the site through its control endpoints, `cli` runs one command,
 * and `withList` opens the list directly so a test can plant an end time and read back the
 * reserved amount. Each case resets the clock and clears faults, so all cases can share one
 * fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../sim/sim_test_support.h"
#include "cli/cli_app.h"
#include "cli/list_file_access.h"
#include "core/cp932.h"
#include "core/ini_settings.h"
#include "core/text_table.h"
#include "sim/demo_catalogue.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// `reserve` on an auction whose end is near, against a stand-in whose clock runs apart from the
// machine's: the site's clock decides whether the auction has ended.
class ReserveOnSiteTime : public ::testing::Test {
protected:
    // m_site is declared before the other members, so it is already built when this body runs and
    // the settings can be routed to its port.
    ReserveOnSiteTime() {
        m_dir = sim::testing::makeScratchFolder("reserve_site_time_test");
        m_list = (m_dir / "list.qvl").string();
        m_config = sim::testing::writeRoutedSettings(m_dir, m_site);
    }
    ~ReserveOnSiteTime() override { fs::remove_all(m_dir); }

    void control(const std::string& path, const Json& body) {
        httplib::Client client("127.0.0.1", m_site.port());
        client.set_read_timeout(10, 0);
        const std::string target = "/_control/" + path;
        httplib::Result result = client.Post(target.c_str(), body.dump(), "application/json");
        // A failed assertion here leaves only this helper; callers must check HasFatalFailure to
        // stop the test.
        ASSERT_TRUE(result && result->status == 200) << "control " << path;
    }

    int cli(std::vector<std::string> args, std::string& output) {
        // Every command reads the routed settings and so talks to the local site; stdout and
        // stderr are joined into one text for searching.
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in;
        std::ostringstream out, err;
        const int status = runCli(args, in, out, err);
        output = out.str() + err.str();
        return status;
    }

    // A list holding an auction that ends `endsIn` from now on the site's clock, whose clock is
    // `shift` from the machine's.
    void prepare(std::chrono::seconds shift, std::chrono::seconds endsIn) {
        ASSERT_TRUE(m_site.started());
        // The reset comes first so each case applies its own shift to a fresh clock rather than on
        // top of the last case's.
        control("clock", Json{{"reset", true}});
        control("clock", Json{{"shiftSeconds", shift.count()}});
        m_site.server().state().access([&](sim::SiteData& data) {
            // Takes the first live auction in the map's order; m_id must be empty on entry, which
            // the test loop makes sure of.
            for (auto& [id, a] : data.auctions)
                if (!a.deleted && !a.closedEarly && m_id.empty()) m_id = id;
        });
        std::string output;
        // --force lets each case create the list again over the previous case's file.
        ASSERT_EQ(cli({"new", m_list, "--force"}, output), 0) << output;
        ASSERT_EQ(cli({"add", m_list, m_id}, output), 0) << output;
        // Where the end is as the list knows it; the machine's clock says otherwise.
        const std::time_t end =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + shift + endsIn);
        // Machine now + shift + endsIn is the site's now + endsIn: with shift -60 s and endsIn 20
        // s the end is 40 s in the machine's past but 20 s in the site's future.
        withList([&](CliContext& context, core::CVeltoDoc& doc) {
            doc.findAuction(m_id)->EndTime = core::OleDate::fromTimeT(end);
            saveList(context, m_list, doc);
        });
    }

    // 0 means nothing was reserved, which is what the refused cases expect.
    std::int32_t reservedAmount() {
        std::int32_t amount = 0;
        withList(
            [&](CliContext&, core::CVeltoDoc& doc) { amount = doc.findAuction(m_id)->BidPrice; });
        return amount;
    }

    // The list as the program reads it, with a context to save it back through.
    template <typename Use>
    void withList(Use use) {
        core::IniSettings settings(m_config);
        std::istringstream in;
        std::ostringstream out, err;
        // Anything printed while loading or saving goes to throwaway streams; keys live under the
        // scratch folder.
        CliContext context{in, out, err, settings, m_dir / "keys"};
        core::CVeltoDoc doc;
        loadList(context, m_list, doc);
        use(context, doc);
    }

    // The catalogue is built on the site's clock at construction and has no accounts.
    sim::testing::RunningSite m_site{sim::demoCatalogue(sim::SiteClock().now(), {})};
    fs::path m_dir, m_config;
    std::string m_list, m_id;
};

TEST_F(ReserveOnSiteTime, TheSitesClockDecidesWhetherTheAuctionHasEnded) {
    // Converted from the program's CP932 text to UTF-8 so it can be found in the joined output.
    const std::string ended = core::cp932::toUtf8(core::text(core::TextId::AuctionEnded));
    struct Case {
        const char* what;
        std::chrono::seconds shift;
        std::chrono::seconds endsIn;
        bool timePageFails;
        bool accepted;
        const char* says;
    } cases[] = {
        {"running 20 s more on the site, ended by the machine's clock", -60s, 20s, false, true, ""},
        {"ended 20 s ago on the site, running by the machine's clock", 60s, -20s, false, false,
         ended.c_str()},
        {"no time page: the machine's clock judges, and says so", -60s, 20s, true, false,
         "judged on this machine's clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // prepare picks an auction only when m_id is empty.
        m_id.clear();
        prepare(c.shift, c.endsIn);
        // An ASSERT inside prepare returns only from prepare; this stops the whole test.
        if (HasFatalFailure()) return;
        if (c.timePageFails)
            control("fault", Json{{"path", "/cgi-bin/timer.pl"}, {"kind", "status500"}});
        std::string output;
        const auto began = std::chrono::steady_clock::now();
        const int status = cli({"reserve", m_list, m_id, "--amount", "90000"}, output);
        // One reading of the page, not a measurement.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
        EXPECT_EQ(status == 0, c.accepted) << output;
        EXPECT_EQ(reservedAmount(), c.accepted ? 90000 : 0);
        // An empty `says`, as in the first case, is found in any output.
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // Clearing the faults lets the next case read the time page again.
        control("faults/clear", Json::object());
    }
}

}  // namespace
}  // namespace sorvikan::cli
