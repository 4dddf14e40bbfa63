#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "../sim/sim_test_support.h"
#include "../support/child_process.h"
#include "cli/cli_app.h"
#include "cli/list_file_access.h"
#include "core/ini_settings.h"
#include "sim/demo_catalogue.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;
constexpr const char* kPassword = "test-password";

// How far ahead of the run's start the bid is due: room for the site's time to be measured
// (a few readings of the time page, one a second) and for the sign-in.
constexpr long long kLeadSeconds = 12;
// The window: shorter than every shift tried, so a bid on the machine's clock would miss it.
constexpr long long kWindowSeconds = 4;

Json control(sim::testing::RunningSite& site, const std::string& path,
             const std::optional<Json>& body = std::nullopt) {
    httplib::Client client("127.0.0.1", site.port());
    client.set_read_timeout(10, 0);
    const std::string target = "/_control/" + path;
    httplib::Result result = body ? client.Post(target.c_str(), body->dump(), "application/json")
                                  : client.Get(target.c_str());
    if (!result || result->status != 200) {
        ADD_FAILURE() << "control " << path << " failed";
        return {};
    }
    return Json::parse(result->body);
}

struct Case {
    double shiftSeconds;
    bool timePageFails;
};

// One stand-in whose clock is shifted, and a list in a scratch folder with one reservation
// whose window opens kLeadSeconds from now on the site's clock.
class ShiftedSite {
public:
    explicit ShiftedSite(const Case& c) : m_case(c) {
        m_dir = sim::testing::makeScratchFolder("site_clock_test");
        m_list = (m_dir / "list.qvl").string();
        m_config = sim::testing::writeRoutedSettings(m_dir, m_site);
    }
    ~ShiftedSite() { fs::remove_all(m_dir); }

    void prepare() {
        ASSERT_TRUE(m_site.started());
        control(m_site, "clock", Json{{"shiftSeconds", m_case.shiftSeconds}});
        if (m_case.timePageFails)
            control(m_site, "fault", Json{{"path", "/cgi-bin/timer.pl"}, {"kind", "status500"}});
        m_site.server().state().access([&](sim::SiteData& data) {
            for (auto& [id, a] : data.auctions)
                if (!a.deleted && !a.closedEarly && a.reservePrice == 0 && m_id.empty()) m_id = id;
        });
        const long long siteNow =
            control(m_site, "clock")["now"].get<long long>() / sim::kMicrosPerSecond;
        m_due = siteNow + kLeadSeconds;
        m_end = m_due + kWindowSeconds;
        // The site's pages give end times in minutes; the list is told the second below.
        control(m_site, "auction", Json{{"id", m_id}, {"endTime", m_end}});
        ASSERT_EQ(cli({"new", m_list, "--user", sim::kDemoUser1, "--password-stdin"},
                      std::string(kPassword) + "\n"),
                  0)
            << m_out;
        ASSERT_EQ(cli({"add", m_list, m_id, "--fetch"}), 0) << m_out;
        // Reserved in the file itself, with the end to the second the pages do not give.
        reserve(core::OleDate::fromTimeT(static_cast<std::time_t>(m_end)));
    }

    // The real program: runs until nothing can fire any more, without refreshing first (which
    // would put back the page's whole minute).
    void start() {
        m_run = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{SORVIKAN_CLI_BINARY, "--config", m_config.string(), "run",
                                     m_list, "--until-done", "--no-refresh"},
            test::ChildProcessOptions::intoFile(m_dir / "run.out", true));
        ASSERT_TRUE(m_run->started());
    }

    // Waits for the run to end by itself (stopping it when it does not in time); its output.
    std::string finish(std::chrono::seconds limit) {
        if (!m_run) return {};
        if (!m_run->wait(limit)) {
            ADD_FAILURE() << "run did not end in time";
            m_run->stop(SIGKILL, 10s);
        }
        return m_run->output();
    }

    Json bids() { return control(m_site, "bids?auction=" + m_id)["bids"]; }
    long long due() const { return m_due; }
    long long end() const { return m_end; }

private:
    int cli(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in(input);
        std::ostringstream o, e;
        const int status = runCli(args, in, o, e);
        m_out = o.str() + e.str();
        return status;
    }
    void reserve(core::OleDate end) {
        core::IniSettings settings(m_config);
        std::istringstream in;
        std::ostringstream out, err;
        CliContext context{in, out, err, settings, m_dir / "keys"};
        core::CVeltoDoc doc;
        loadList(context, m_list, doc);
        core::AucItem* item = doc.findAuction(m_id);
        item->EndTime = end;
        item->setReservation(kWindowSeconds, 90000);
        saveList(context, m_list, doc);
    }

    Case m_case;
    sim::testing::RunningSite m_site{
        sim::demoCatalogue(sim::SiteClock().now(), {{sim::kDemoUser1, kPassword}})};
    fs::path m_dir, m_config;
    std::string m_list, m_id, m_out;
    long long m_due = 0;
    long long m_end = 0;
    std::unique_ptr<test::ChildProcess> m_run;
};

// The offset `run` reported first and how sure it was of it, in seconds.
struct Reported {
    double offset;
    double uncertainty;
};
std::optional<Reported> reportedOffset(const std::string& output) {
    const std::string mark = "site clock: ";
    const std::string plusMinus = "(±";
    const auto at = output.find(mark);
    const auto sure = output.find(plusMinus, at);
    if (at == std::string::npos || sure == std::string::npos) return std::nullopt;
    try {
        return Reported{std::stod(output.substr(at + mark.size())),
                        std::stod(output.substr(sure + plusMinus.size()))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Sites whose clocks run well apart from the machine's, each with a reservation whose window is
// shorter than the shift: every bid lands inside its window on the site's clock. All run at
// once, so the whole table takes one run's time.
TEST(SiteClock, EveryBidLandsInsideItsWindowOnTheSitesClock) {
    const Case cases[] = {
        {-120, false}, {-30, false}, {5, false}, {30, false}, {120, false}, {0, true},
    };
    std::vector<std::unique_ptr<ShiftedSite>> sites;
    for (const Case& c : cases) {
        sites.push_back(std::make_unique<ShiftedSite>(c));
        sites.back()->prepare();
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (auto& site : sites) site->start();
    // Every run has ended before anything is judged.
    std::vector<std::string> outputs;
    for (auto& site : sites) outputs.push_back(site->finish(60s));
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const Case& c = cases[i];
        ShiftedSite& site = *sites[i];
        SCOPED_TRACE(::testing::Message() << "site clock shifted " << c.shiftSeconds << " s"
                                          << (c.timePageFails ? ", time page failing" : ""));
        const std::string& output = outputs[i];
        const Json bids = site.bids();
        if (bids.size() != 2u) {
            ADD_FAILURE() << "no bid in two stages: " << bids.dump() << "\n" << output;
            continue;
        }
        EXPECT_EQ(bids[0]["stage"], "preview");
        EXPECT_EQ(bids[1]["stage"], "place");
        EXPECT_TRUE(bids[1]["accepted"].get<bool>()) << output;
        // After the end never; the start of the window as well as the site's time is known,
        // to within what the measurement says of itself.
        long long leeway = 0;
        if (!c.timePageFails) {
            const std::optional<Reported> reported = reportedOffset(output);
            if (!reported) {
                ADD_FAILURE() << "no offset reported\n" << output;
                continue;
            }
            EXPECT_NEAR(reported->offset, c.shiftSeconds, 0.1) << output;
            leeway = static_cast<long long>(reported->uncertainty * 1e6) + 1000;
            EXPECT_NE(output.find("WARNING: this machine's clock is"), std::string::npos) << output;
        } else {
            EXPECT_NE(output.find("site clock: the time page is not trusted"), std::string::npos)
                << output;
            EXPECT_NE(output.find("bids keep to this machine's clock"), std::string::npos)
                << output;
            leeway = 0;
        }
        // The chain starts at most two seconds ahead; its final request reaches the site at
        // the moment (a few ms early at most).
        EXPECT_GE(bids[0]["arrivalWallMicros"].get<long long>(),
                  (site.due() - 2) * sim::kMicrosPerSecond - leeway)
            << output;
        EXPECT_GE(bids[1]["arrivalWallMicros"].get<long long>(),
                  site.due() * sim::kMicrosPerSecond - leeway - 100'000)
            << output;
        EXPECT_LT(bids[1]["arrivalWallMicros"].get<long long>(), site.end() * sim::kMicrosPerSecond)
            << output;
    }
}

}  // namespace
}  // namespace sorvikan::cli
