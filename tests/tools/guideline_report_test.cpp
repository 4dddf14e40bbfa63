/*
 * Drives runGuidelineReport against a FakeBrowserDriver that shares a fake clock, so page loads
 * and waits take no real time. ReportSite builds the site's pages: a login page that holds a
 * search form (whose input has the same name, passwd) ahead of the login form, a signed-in page, a
 * forwarding page, a portal and a report page with ten auction/reason pairs. The tests check which
 * inputs get typed into, in which window and on which page, which forms are submitted, and, for
 * each way of stopping, the error text and the number of windows opened. planFill's choice of form
 * and inputs is tested on its own first.
 */
#include "tools/guideline_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "fake_browser_driver.h"
#include "site/browser_automation.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::tools {
namespace {

using namespace core::literals;
using namespace std::chrono_literals;
using site::PageInput;
using Kind = site::PageInput::Kind;

// Appended to every page body except the forwarding page's.
const std::string kMarker =
    "<center>Copyright (C) 2026 Yahoo Japan Corporation. All Rights Reserved.</center>";

// Only inputs of the form whose action matches the target, placed before that form's button, are
// filled.
TEST(PlanFill, OnlyTheChosenFormBeforeItsButton) {
    const std::vector<PageInput> inputs = {
        {Kind::Text, "q", 0, "http://search.test/jp/search"},
        {Kind::Text, "passwd", 0,
         "http://search.test/jp/search"},  // another form's input of the same name
        {Kind::Button, "", 0, "http://search.test/jp/search"},
        {Kind::Text, "login", 1, "http://login.test/config/login?"},
        {Kind::Text, "passwd", 1, "http://login.test/config/login?"},
        {Kind::Text, "login", 1, "http://login.test/config/login?"},  // a name used twice
        {Kind::Other, "remember", 1, "http://login.test/config/login?"},
        {Kind::Button, ".save", 1, "http://login.test/config/login?"},
        {Kind::Text, "login", 1, "http://login.test/config/login?"},  // after the button
    };
    // The second "login" field is never chosen, because each input takes the first field of its
    // name.
    const site::FormFields fields = {{"login", "taro"}, {"passwd", "secret"}, {"login", "ignored"}};
    site::FillPlan plan = site::planFill(inputs, "config/login", fields);
    ASSERT_EQ(plan.button, 7u);
    // Input 3 login gets field 0 and input 4 passwd gets field 1. Input 5, login again, also gets
    // field 0. Input 1 (the other form) and input 8 (after the button) are left out.
    EXPECT_EQ(plan.values,
              (std::vector<std::pair<std::size_t, std::size_t>>{{3, 0}, {4, 1}, {5, 0}}));

    EXPECT_FALSE(site::planFill(inputs, "/auccheck", fields).button)
        << "no button of a form with that action";
    EXPECT_TRUE(site::planFill(inputs, "/auccheck", fields).values.empty());
    EXPECT_FALSE(site::planFill({{Kind::Text, "aid1", 0, "x/auccheck"}, {Kind::Button, "", -1, ""}},
                                "", fields)
                     .button)
        << "a button outside any form chooses nothing";
}

// The site's login and report pages as a browser shows them.
struct ReportSite {
    // The clock starts at a fixed time_t, and the driver reads this same clock for its load times.
    ReportSite() : clock(std::chrono::system_clock::from_time_t(1'800'000'000)), driver(clock) {
        const std::string login = core::loginUrl(site);
        const std::string loginAction = "http://" + site.loginHost + "/config/login?";
        const std::string search = "http://search." + site.siteTopHost + "/jp/search";
        driver.pages[core::logoutUrl(site)] = {"<p>ログアウトしました。</p>" + kMarker, {}, {}, {}};
        // Search form 0, then login form 1. Submitting form 1 goes to "signed-in".
        driver.pages[login] = {"<form>...</form>" + kMarker,
                               {{Kind::Text, "p", 0, search},
                                {Kind::Text, "passwd", 0, search},
                                {Kind::Button, "", 0, search},
                                {Kind::Text, ".challenge", 1, loginAction},
                                {Kind::Text, "login", 1, loginAction},
                                {Kind::Text, "passwd", 1, loginAction},
                                {Kind::Button, ".save", 1, loginAction}},
                               {},
                               {{1, "signed-in"}}};
        driver.pages["signed-in"] = {"<p>マイ・オークション</p>" + kMarker, {}, {}, {}};
        // The forwarding body lacks the marker, and its links list a help page before the portal.
        driver.pages["forwarding"] = {
            std::string("<P>"_sj) + std::string("自動的にページが切り替わらない場合には"_sj) +
                "<A HREF=\"http://" + site.portalHost + "/\">",
            {},
            {"http://" + site.siteTopHost + "/help", "http://" + site.portalHost + "/"},
            {}};
        driver.pages["http://" + site.portalHost + "/"] = {"portal" + kMarker, {}, {}, {}};
        std::vector<PageInput> report = {{Kind::Text, "p", 0, search},
                                         {Kind::Button, "", 0, search}};
        const std::string action = "http://" + site.siteTopHost + "/jp/auccheck";
        // Ten aid/reason pairs, so one form holds at most ten auctions: twelve ids need a form of
        // ten and a form of two.
        for (int k = 1; k <= 10; ++k) {
            report.push_back({Kind::Text, "aid" + std::to_string(k), 1, action});
            report.push_back({Kind::Text, "reason" + std::to_string(k), 1, action});
        }
        // The report form's button comes last, after all of its inputs.
        report.push_back({Kind::Button, "", 1, action});
        driver.pages[core::siteCheckUrl(site)] = {"<h1>report</h1>" + kMarker, report, {}, {}};
    }

    // For example, ids(12) gives "x1001" through "x1012".
    std::vector<std::string> ids(int n) {
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) out.push_back("x" + std::to_string(1000 + i));
        return out;
    }
    // The values typed into the report form of one window, by input name.
    std::map<std::string, std::string> reportForm(int window) {
        // If an input is typed into twice, the later value wins.
        std::map<std::string, std::string> form;
        for (const auto& t : driver.typed)
            if (t.window == window && t.url == core::siteCheckUrl(site)) form[t.input] = t.value;
        return form;
    }

    core::SiteConfig site;
    core::FakeClock clock;
    testing::FakeBrowserDriver driver;
};

// The markup characters make sure the password is typed as given; the test counts how often this
// exact value is typed.
const std::string password = "pa&ss<wd>";

class GuidelineReport : public ::testing::Test, public ReportSite {};

TEST_F(GuidelineReport, TwelveAuctionsFillTwoFormsEachAfterItsOwnLogin) {
    const std::string reason = sj("海賊版です"_sj);
    GuidelineReportOutcome outcome =
        runGuidelineReport(driver, clock, site, "taro", password, ids(12), reason);
    EXPECT_FALSE(outcome.stopped) << core::cp932::toUtf8(outcome.error);
    EXPECT_EQ(outcome.placed, 12u);
    EXPECT_EQ(outcome.forms, 2u);
    // One window per form, and each one is released.
    EXPECT_EQ(driver.windows, 2);
    EXPECT_EQ(driver.released, 2);

    std::map<std::string, std::string> first = reportForm(1), second = reportForm(2);
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(first["aid1"], "x1001");
    EXPECT_EQ(first["aid10"], "x1010");
    EXPECT_EQ(first["reason10"], reason);
    // The second window starts again at aid1 with the eleventh and twelfth ids.
    EXPECT_EQ(second,
              (std::map<std::string, std::string>{
                  {"aid1", "x1011"}, {"reason1", reason}, {"aid2", "x1012"}, {"reason2", reason}}));

    // Each window signed in itself; the report forms were left for the user to send.
    std::vector<std::pair<int, std::string>> logins = {{1, core::loginUrl(site)},
                                                       {2, core::loginUrl(site)}};
    // Only the login forms were submitted; the report forms never were.
    EXPECT_EQ(driver.submitted, logins);
    for (const auto& t : driver.typed) {
        if (t.value != password) continue;
        EXPECT_EQ(t.url, core::loginUrl(site));
        EXPECT_EQ(t.input, "passwd");
        EXPECT_EQ(t.form, 1) << "never into the search form's input of the same name";
    }
    // Exactly one password entry per window.
    EXPECT_EQ(std::count_if(driver.typed.begin(), driver.typed.end(),
                            [&](const auto& t) { return t.value == password; }),
              2);
}

TEST_F(GuidelineReport, ForwardingPageLeadsToThePortal) {
    // Signing in now lands on the forwarding page instead of "signed-in".
    driver.pages[core::loginUrl(site)].formTargets[1] = "forwarding";
    GuidelineReportOutcome outcome =
        runGuidelineReport(driver, clock, site, "taro", password, ids(3), "r");
    EXPECT_FALSE(outcome.stopped) << core::cp932::toUtf8(outcome.error);
    EXPECT_EQ(outcome.placed, 3u);
    EXPECT_NE(std::find(driver.visited.begin(), driver.visited.end(),
                        "1:http://" + site.portalHost + "/"),
              driver.visited.end());
}

TEST_F(GuidelineReport, StopsAndKeepsTheReason) {
    struct Case {
        const char* name;
        std::function<void(ReportSite&)> arrange;
        core::TextId text;
        int windows;
    };
    const std::vector<Case> cases = {
        {"no browser", [](ReportSite& t) { t.driver.refuseCreate = true; },
         core::TextId::BrowserCannotStart, 0},
        {"pages never finish loading", [](ReportSite& t) { t.driver.neverShown = true; },
         core::TextId::NoAnswer, 1},
        {"no report form",
         [](ReportSite& t) {
             auto& inputs = t.driver.pages[core::siteCheckUrl(t.site)].inputs;
             // Removes the report form's button, which is the last input, leaving that form with
             // no button.
             inputs.pop_back();  // only the search form's button is left
         },
         core::TextId::NoSubmitButton, 1},
        {"login page without its form",
         [](ReportSite& t) { t.driver.pages[core::loginUrl(t.site)].inputs.resize(3); },
         core::TextId::NoSubmitButton, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh site for each case, because arrange changes its pages and driver flags.
        ReportSite fixture;
        c.arrange(fixture);
        const auto start = fixture.clock.now();
        GuidelineReportOutcome outcome = runGuidelineReport(
            fixture.driver, fixture.clock, fixture.site, "taro", password, ids(12), "r");
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.placed, 0u);
        EXPECT_EQ(outcome.error, core::text(c.text));
        EXPECT_EQ(fixture.driver.windows, c.windows)
            << "a failed window is not followed by another";
        // Bounds of 9.9 to 10.1 seconds allow one wait of about ten seconds on the fake clock and
        // rule out repeated waits.
        if (fixture.driver.neverShown) {
            EXPECT_GE(fixture.clock.now() - start, 9900ms);
            EXPECT_LE(fixture.clock.now() - start, 10100ms) << "one wait of about ten seconds";
        }
    }
}

// An empty password stops the run with NoAccount before any window is created.
TEST_F(GuidelineReport, NeedsAnAccount) {
    GuidelineReportOutcome outcome =
        runGuidelineReport(driver, clock, site, "taro", "", ids(2), "r");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.error, core::text(core::TextId::NoAccount));
    EXPECT_EQ(driver.windows, 0);
}

}  // namespace
}  // namespace sorvikan::tools
