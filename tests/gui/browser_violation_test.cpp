// The violation report dialogs' rules, and the guideline report run in real browser windows
// against the stand-in site: two forms for twelve auctions, filled and never sent.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "../sim/account_test_support.h"
#include "../support/cp932_text.h"
#include "browser_test_support.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/memory_settings.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/session_client_factory.h"
#include "sim/page_families.h"
#include "sim/site_server.h"
#include "ui/app_context.h"
#include "ui/browser/browser_commands.h"
#include "ui/browser/browser_pane.h"
#include "ui/browser/violation_commands.h"
#include "ui/browser/violation_dialogs.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

using namespace sorvikan;
using ui::DlgViolationReportForm;
using ui::DlgViolationSingle;

namespace {

// The document holds three auctions inserted out of id order, so any sorting by the dialogs shows
// up. m_settings is shared by every dialog built within one test, so what one dialog stores the
// next one reads.
class ViolationDialogTest : public ::testing::Test {
protected:
    ViolationDialogTest() {
        for (const char* id : {"b2", "a1", "c3"}) {
            auto item =
                m_doc.createAuction(core::AucItemCreation(id, 0, std::string("title ") + id));
            m_items.push_back(m_doc.insertAuction(std::move(item)));
        }
    }
    // Reduces items to their AuctionId strings so they compare as a plain vector.
    static std::vector<std::string> ids(const std::vector<core::AucItem*>& items) {
        std::vector<std::string> out;
        for (const core::AucItem* item : items) out.push_back(item->AuctionId);
        return out;
    }

    core::CVeltoDoc m_doc;
    core::MemorySettings m_settings;
    std::vector<core::AucItem*> m_items;  // b2, a1, c3
};

// Both dialog kinds go through the same steps via the ViolationDialog base: all rows start
// checked, OK follows the checked count, and chosen() is sorted by id.
TEST_F(ViolationDialogTest, ChecksDriveOkAndTheChosenComeInIdOrder) {
    // Both dialogs share the list rules.
    std::unique_ptr<ui::ViolationDialog> dialogs[] = {
        std::make_unique<DlgViolationSingle>(nullptr, m_settings, m_items),
        std::make_unique<DlgViolationReportForm>(nullptr, m_settings, m_items)};
    for (auto& dialog : dialogs) {
        dialog->show();
        EXPECT_EQ(dialog->rowCount(), 3);
        EXPECT_EQ(dialog->countText(), QStringLiteral("3"));
        EXPECT_TRUE(dialog->okEnabled());
        // Unchecking each row brings the count from 3 to 0 and disables OK.
        for (int row = 0; row < 3; ++row) dialog->setRowChecked(row, false);
        EXPECT_EQ(dialog->countText(), QStringLiteral("0"));
        EXPECT_FALSE(dialog->okEnabled());
        dialog->accept();  // nothing checked: the dialog stays
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // Checking row 1 alone makes the count 1 and enables OK again.
        dialog->setRowChecked(1, true);
        EXPECT_TRUE(dialog->okEnabled());
        EXPECT_EQ(dialog->countText(), QStringLiteral("1"));
        dialog->setRowChecked(0, true);
        dialog->setRowChecked(2, true);
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // The items were inserted as b2, a1, c3 but come back as a1, b2, c3.
        EXPECT_EQ(ids(dialog->chosen()), (std::vector<std::string>{"a1", "b2", "c3"}));
    }
    // -99999 is only the fallback default here. Any other value shows the single dialog wrote its
    // window position under its group while it was open.
    EXPECT_NE(m_settings.getInt("DlgViolationSingle", "WndPosLeft", -99999), -99999);
}

// Three dialogs built one after another over the same settings. Only accept() stores the reason
// and its history, and clearing the history persists too.
TEST_F(ViolationDialogTest, ReasonCountIsInCharactersAndIsRememberedOnlyWhenConfirmed) {
    {
        DlgViolationReportForm dialog(nullptr, m_settings, m_items);
        EXPECT_EQ(dialog.reasonText(), QString());
        EXPECT_EQ(dialog.characterCountText(), QStringLiteral("0 文字"));
        dialog.setReasonText(QStringLiteral("偽物ですab"));
        // The label counts characters, not bytes. "偽物ですab" is four Japanese characters plus two
        // letters, so it shows 6, where CP932 bytes would give 10.
        EXPECT_EQ(dialog.characterCountText(), QStringLiteral("6 文字"));
        dialog.setReasonText(QStringLiteral("海賊版ab"));
        EXPECT_EQ(dialog.characterCountText(), QStringLiteral("5 文字"));
        dialog.accept();
        // reason() hands back the accepted text in the program's own string form, which the test
        // builds with sj.
        EXPECT_EQ(dialog.reason(), sj("海賊版ab"_sj));
    }
    {
        DlgViolationReportForm dialog(nullptr, m_settings, m_items);
        // The last accepted reason is pre-filled, counted again and listed once in the history.
        EXPECT_EQ(dialog.reasonText(), QStringLiteral("海賊版ab"));
        EXPECT_EQ(dialog.characterCountText(), QStringLiteral("5 文字"));
        EXPECT_EQ(dialog.historyEntries(), QStringList{QStringLiteral("海賊版ab")});
        dialog.setReasonText(QStringLiteral("取り消す理由"));
        // The edited text is dropped on reject.
        dialog.reject();
    }
    DlgViolationReportForm dialog(nullptr, m_settings, m_items);
    EXPECT_EQ(dialog.reasonText(), QStringLiteral("海賊版ab"));  // the cancelled text was not kept
    // Clearing the history keeps the text now in the box.
    dialog.clearHistory();
    EXPECT_TRUE(dialog.historyEntries().isEmpty());
    EXPECT_EQ(dialog.reasonText(), QStringLiteral("海賊版ab"));
    DlgViolationReportForm again(nullptr, m_settings, m_items);
    // A new dialog also sees an empty history, so the clearing was written to m_settings.
    EXPECT_TRUE(again.historyEntries().isEmpty());
}

// The main window with the browser commands over a list, and a stand-in site for the browser.
class ViolationCommandTest : public ::testing::Test {
protected:
    // m_context is built from m_doc, m_settings and m_clock, which are declared before it, so they
    // are initialised by then. It gets browserTestSite(), so browser commands go to the port
    // m_site listens on.
    ViolationCommandTest()
        : m_clock(std::make_shared<core::FakeClock>()),
          m_context{m_doc,   m_settings, m_clock, nullptr, browsertest::browserTestSite(),
                    nullptr, nullptr,    nullptr, nullptr, {}},
          m_site(core::SiteConfig{}) {
        // This must run before any browser exists, because the engine reads its switches only
        // once.
        browsertest::prepareBrowserTests();
        ui::MessageBox::clearShown();
        // The catalogue holds one user with a password, one seller and twelve open auctions.
        sim::SiteData data;
        data.users["taro"] = sim::User{"taro", "tar0-pass"};
        data.sellers["seller1"] = sim::Seller{"seller1", 12, 12, 0, false, false};
        const sim::WallMicros now = m_site.state().clock().now();
        for (int i = 1; i <= 12; ++i) {
            sim::Auction auction;
            // The id is zero-padded to two digits: 3 gives "v03" and 11 gives "v11". String order
            // therefore matches numeric order, which the window sort and the expected aid lists
            // rely on.
            auction.id = (i < 10 ? "v0" : "v") + std::to_string(i);
            auction.title = "商品 " + auction.id;
            auction.sellerId = "seller1";
            auction.startPrice = auction.currentPrice = 1000;
            // Each auction ends two days after the server's current time, so all are still running
            // during the test.
            auction.endTime = now + 2 * 24 * 3600 * sim::kMicrosPerSecond;
            data.auctions[auction.id] = auction;
            // Each auction also goes into the document, with its title converted from UTF-8 with
            // cp932::fromUtf8.
            m_doc.insertAuction(m_doc.createAuction(
                core::AucItemCreation(auction.id, 0, core::cp932::fromUtf8(auction.title))));
        }
        m_site.setCatalogue(std::move(data));
        sim::registerPageFamilies(m_site);
        // The start result is kept rather than asserted. The tests that need the server assert on
        // m_started.
        m_started = m_site.start("127.0.0.1", browsertest::browserSitePort());
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        ui::installBrowserCommands(m_window->commands(), *m_window, m_context);
        // This snapshot of existing web views is taken last, so newBrowsers() can tell this test's
        // windows from any opened earlier in the process.
        m_known = openBrowsers();
    }
    // Queued dialog actions are cleared so they cannot answer a dialog in the next test. Only this
    // test's browsers are deleted, then the window, and the server stops last.
    ~ViolationCommandTest() override {
        ui::DialogRunner::clearActions();
        for (QWebEngineView* view : newBrowsers()) delete view;
        m_window.reset();
        m_site.stop();
    }
    // Collects every top-level widget that is a QWebEngineView.
    std::vector<QWebEngineView*> openBrowsers() const {
        std::vector<QWebEngineView*> views;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* view = dynamic_cast<QWebEngineView*>(widget)) views.push_back(view);
        return views;
    }
    // Keeps only the views absent from the snapshot taken in the constructor.
    std::vector<QWebEngineView*> newBrowsers() const {
        std::vector<QWebEngineView*> views;
        for (QWebEngineView* view : openBrowsers())
            if (std::find(m_known.begin(), m_known.end(), view) == m_known.end())
                views.push_back(view);
        return views;
    }
    // runJavaScript is asynchronous. The callback stores the result, and waitUntil keeps events
    // flowing until it arrives. On timeout a failure is recorded and an empty QVariant is
    // returned.
    QVariant evaluate(QWebEngineView& view, const QString& script) {
        std::optional<QVariant> value;
        view.page()->runJavaScript(script, [&](const QVariant& v) { value = v; });
        EXPECT_TRUE(browsertest::waitUntil([&] { return value.has_value(); }));
        return value.value_or(QVariant());
    }
    // Returns the value of every input whose name starts with prefix, in document order. For
    // example, "aid" collects the auction id fields of a form.
    QStringList values(QWebEngineView& view, const QString& prefix) {
        return evaluate(view,
                        QStringLiteral(
                            "Array.prototype.map.call(document.querySelectorAll('input[name^=%1]'),"
                            "function(e){return e.value;})")
                            .arg(prefix))
            .toStringList();
    }
    void selectAll() { m_window->listView().selectAll(); }
    std::size_t reportCount() {
        // Reads the number of reports the server has received, through state().access.
        return m_site.state().access([](sim::SiteData& data) { return data.reports.size(); });
    }

    core::CVeltoDoc m_doc;
    core::MemorySettings m_settings;
    std::shared_ptr<core::FakeClock> m_clock;
    ui::AppContext m_context;
    sim::SiteServer m_site;
    bool m_started = false;
    std::unique_ptr<ui::MainWindow> m_window;
    std::vector<QWebEngineView*> m_known;
};

TEST_F(ViolationCommandTest, NothingSelectedAsksForASelection) {
    // Each command with nothing selected shows exactly one message asking for a selection. shown()
    // is cleared per command so each one is checked alone.
    for (int id : {ui::cmd::ViolationForm, ui::cmd::PiracyReport}) {
        ui::MessageBox::clearShown();
        m_window->commands().trigger(id);
        EXPECT_EQ(ui::MessageBox::shown(),
                  QStringList{QStringLiteral("オークションを選択してください。")});
    }
}

// Twelve selected auctions are split into forms of ten, giving ten plus two.
TEST_F(ViolationCommandTest, GuidelineRunFillsTwoFormsForTwelveAuctionsAndSendsNone) {
    ASSERT_TRUE(m_started);
    // The account needs a password here; without one the run refuses, as the next test shows.
    m_doc.restoreAccount("taro", "tar0-pass");
    selectAll();
    // The next dialog the command opens is the report form. This action fills in the reason and
    // confirms it.
    ui::DialogRunner::setNextAction([](QDialog& dialog) {
        auto& form = dynamic_cast<DlgViolationReportForm&>(dialog);
        form.setReasonText(QStringLiteral("偽物の疑い"));
        form.accept();
    });
    m_window->commands().trigger(ui::cmd::ViolationForm);
    // An empty message list means the run reported no problem. Any messages are printed on
    // failure.
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty())
        << ui::MessageBox::shown().join(QLatin1Char('\n')).toStdString();

    std::vector<QWebEngineView*> windows = newBrowsers();
    ASSERT_EQ(windows.size(), 2u);
    // The windows may appear in any order, so they are sorted by their first aid value: "v01"
    // sorts before "v11".
    std::sort(windows.begin(), windows.end(), [&](QWebEngineView* a, QWebEngineView* b) {
        return values(*a, QStringLiteral("aid")).value(0) <
               values(*b, QStringLiteral("aid")).value(0);
    });
    QStringList firstIds, secondIds;
    // The field width 2 with '0' fill turns 1 into "v01" and 10 into "v10".
    for (int i = 1; i <= 10; ++i) firstIds << QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0'));
    secondIds << QStringLiteral("v11") << QStringLiteral("v12");
    while (secondIds.size() < 10) secondIds << QString();
    EXPECT_EQ(values(*windows[0], QStringLiteral("aid")), firstIds);
    EXPECT_EQ(values(*windows[1], QStringLiteral("aid")), secondIds);
    EXPECT_EQ(values(*windows[0], QStringLiteral("reason")),
              QStringList(10, QStringLiteral("偽物の疑い")));
    // Only the rows with an auction get the reason: two filled, then empty.
    EXPECT_EQ(values(*windows[1], QStringLiteral("reason")).mid(0, 3),
              (QStringList{QStringLiteral("偽物の疑い"), QStringLiteral("偽物の疑い"), QString()}));
    for (QWebEngineView* window : windows) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->url().toString().endsWith(QStringLiteral("/html/check.html")));
    }
    EXPECT_EQ(reportCount(), 0u);  // the user sends the forms, not the program

    // Sent by the user, the second form reports as the signed-in account.
    evaluate(
        *windows[1],
        QStringLiteral("document.querySelector('form[action*=\"/auccheck\"]').submit(); true"));
    // Submitting the second form files one report per filled row, so v11 and v12 make two.
    ASSERT_TRUE(browsertest::waitUntil([&] { return reportCount() == 2; }));
    m_site.state().access([](sim::SiteData& data) {
        for (const sim::ViolationReport& report : data.reports) {
            EXPECT_EQ(report.userId, "taro");
            EXPECT_EQ(report.reason, "偽物の疑い");
        }
        return 0;
    });
}

// With the id but no password, one message is shown and no browser window opens, even though the
// dialog is accepted.
TEST_F(ViolationCommandTest, GuidelineRunWithoutPasswordOpensNoWindow) {
    m_doc.restoreAccount("taro", {});
    selectAll();
    ui::DialogRunner::setNextAction([](QDialog& dialog) { dialog.accept(); });
    m_window->commands().trigger(ui::cmd::ViolationForm);
    EXPECT_EQ(ui::MessageBox::shown(),
              QStringList{QStringLiteral("Yahoo! JAPAN ID とパスワードが指定されていません。")});
    EXPECT_TRUE(newBrowsers().empty());
}

// The page of auction w77 is loaded in the pane at tab 1. The test waits only until the view's URL
// matches, and w77 is in neither the document nor the site's catalogue.
TEST_F(ViolationCommandTest, AddingASitePageFromThePaneListsItsAuction) {
    ASSERT_TRUE(m_started);
    auto* pane = dynamic_cast<ui::BrowserPane*>(m_window->tabs().widget(1));
    ASSERT_NE(pane, nullptr);
    const QUrl page(ui::fromEngine(core::itemPageUrl(m_context.site, "w77", 0)));
    pane->view().load(page);
    ASSERT_TRUE(browsertest::waitUntil([&] { return pane->view().url() == page; }));
    ASSERT_EQ(m_doc.findAuction("w77"), nullptr);
    // After addShownAuction, w77 is in the document and no message was shown.
    pane->addShownAuction();
    EXPECT_NE(m_doc.findAuction("w77"), nullptr);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

// The piracy reports go straight to the site with the account's session.
class PiracyCommandTest : public sim::testing::account::AccountSiteTest {
protected:
    // The base SetUp runs first because the session is built on its site. Only the violation
    // commands are installed on the window.
    void SetUp() override {
        AccountSiteTest::SetUp();
        core::SiteConfig config = site.server().site();
        // The site's config is kept, but connections go to the loopback port where the test site
        // runs.
        config.connectTo = core::HostPort{"127.0.0.1", site.port()};
        m_program = std::make_unique<sim::testing::account::ProgramSide>(site, "taro");
        net::SessionOptions options;
        options.route = net::siteRoute(config);
        options.waitTimeout = std::chrono::seconds(10);
        // The session uses m_program's cookie jar, so a login made through m_program signs in
        // these requests too.
        m_session = std::make_unique<net::InternetSession>(options, std::filesystem::path(),
                                                           &m_program->jar());
        m_context = std::make_unique<ui::AppContext>(
            ui::AppContext{m_doc,
                           m_settings,
                           m_clock,
                           nullptr,
                           config,
                           std::make_shared<net::SessionClientFactory>(*m_session),
                           nullptr,
                           nullptr,
                           nullptr,
                           {}});
        // Inserted out of id order. "nosuch" is the one the test expects to fail.
        for (const char* id : {"x1002", "nosuch", "x1001"})
            m_doc.insertAuction(
                m_doc.createAuction(core::AucItemCreation(id, 0, std::string("title ") + id)));
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        ui::installViolationCommands(m_window->commands(), *m_window, *m_context);
        ui::MessageBox::clearShown();
    }
    void TearDown() override {
        // Dialog actions are cleared so none carries over, and the window is destroyed while the
        // session and context it uses still exist.
        ui::DialogRunner::clearActions();
        m_window.reset();
    }

    core::CVeltoDoc m_doc;
    core::MemorySettings m_settings;
    std::shared_ptr<core::FakeClock> m_clock = std::make_shared<core::FakeClock>();
    std::unique_ptr<sim::testing::account::ProgramSide> m_program;
    std::unique_ptr<net::InternetSession> m_session;
    // The context is held by pointer because it can only be built in SetUp, after the session it
    // wraps.
    std::unique_ptr<ui::AppContext> m_context;
    std::unique_ptr<ui::MainWindow> m_window;
};

TEST_F(PiracyCommandTest, ChosenAuctionsAreReportedInIdOrderAndAFailureStopsOnlyItsOwn) {
    // Logging in through the shared jar provides the session, so the account is restored without a
    // password.
    auto answer = m_program->login("taro", "tar0-pass");
    ASSERT_TRUE(answer);
    m_doc.restoreAccount("taro", {});
    m_window->listView().selectAll();
    ui::DialogRunner::setNextAction(
        [](QDialog& dialog) { dynamic_cast<DlgViolationSingle&>(dialog).accept(); });
    ui::DialogRunner::clearOpened();
    m_window->commands().trigger(ui::cmd::PiracyReport);
    // The choice, then the report in the result window.
    ASSERT_EQ(ui::DialogRunner::opened().size(), 2);
    EXPECT_EQ(ui::DialogRunner::opened().last(), QStringLiteral("DlgHtmlResult"));
    const QString report = ui::lastPiracyReport();
    const qsizetype first = report.indexOf(QStringLiteral("x1001 - "));
    const qsizetype second = report.indexOf(QStringLiteral("x1002 - "));
    const qsizetype failed = report.indexOf(QStringLiteral("nosuch - "));
    ASSERT_GE(failed, 0) << report.toStdString();
    // The report runs in id order, and "nosuch" sorts before "x1001", which sorts before "x1002".
    // The failure of nosuch still lets both later auctions through.
    EXPECT_LT(failed, first);
    EXPECT_LT(first, second);
    // Two acceptance notices and one connection-failure text: each auction gets its own outcome.
    EXPECT_EQ(report.count(QStringLiteral("申告を受け付けました")), 2) << report.toStdString();
    EXPECT_TRUE(report.contains(ui::uiText(core::TextId::CannotConnect)));
    withData([&](sim::SiteData& data) {
        // The site got exactly the two good reports, in id order, filed as taro.
        ASSERT_EQ(data.reports.size(), 2u);
        EXPECT_EQ(data.reports[0].auctionId, "x1001");
        EXPECT_EQ(data.reports[1].auctionId, "x1002");
        EXPECT_EQ(data.reports[0].userId, "taro");
    });
}

TEST_F(PiracyCommandTest, CancelledDialogSendsNothing) {
    m_window->listView().selectAll();
    // The choice dialog is rejected, so the site must receive no report at all.
    ui::DialogRunner::setNextAction([](QDialog& dialog) { dialog.reject(); });
    m_window->commands().trigger(ui::cmd::PiracyReport);
    withData([&](sim::SiteData& data) { EXPECT_TRUE(data.reports.empty()); });
}

}  // namespace
