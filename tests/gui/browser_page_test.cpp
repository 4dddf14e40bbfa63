// The detail browser's page choice and zoom rules, without a browser; then the pane inside the
// main window: the page follows the list, zoom stops at its bounds, the tab is remembered.

#include <gtest/gtest.h>

#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "browser_test_support.h"
#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "net/temp_folder.h"
#include "ui/app_context.h"
#include "ui/browser/browser_commands.h"
#include "ui/browser/browser_pane.h"
#include "ui/browser/page_choice.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace sorvikan;
using ui::LocalPage;
using ui::PageChoice;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Calls choosePage directly with items that are created but never inserted into the document,
// writing into a fresh temporary folder.
class PageChoiceTest : public ::testing::Test {
protected:
    PageChoiceTest() {
        std::string error;
        // The error text is dropped; every test goes on to use m_temp->path().
        m_temp = net::TempFolder::create(error);
    }
    std::unique_ptr<core::AucItem> item(const std::string& id) {
        return m_doc.createAuction(core::AucItemCreation(id));
    }

    core::CVeltoDoc m_doc;
    std::unique_ptr<net::TempFolder> m_temp;
};

// Rows with nothing on disk to show map to bundled pages: no item and a head marker get the start
// page, a running bid gets NowBidding, and a running fetch gets NowLoading.
TEST_F(PageChoiceTest, LocalPagesForNothingMarkersAndRunningJobs) {
    auto marker = item("__auction_id_head__");
    marker->MarkerKind = core::ItemMarker::Head;
    auto bidding = item("b1");
    bidding->BidValue = core::BidStatus::Running;
    bidding->AucItemValue = core::JobStatus::Running;  // a bid under way wins over a refresh
    auto loading = item("l1");
    loading->AucItemValue = core::JobStatus::Running;
    const struct {
        const char* name;
        const core::AucItem* item;
        LocalPage page;
    } cases[] = {{"nothing", nullptr, LocalPage::Startup},
                 {"marker row", marker.get(), LocalPage::Startup},
                 {"bid running", bidding.get(), LocalPage::NowBidding},
                 {"being fetched", loading.get(), LocalPage::NowLoading}};
    for (const auto& c : cases) {
        const PageChoice choice = ui::choosePage(c.item, m_temp->path());
        ASSERT_TRUE(choice.local) << c.name;
        EXPECT_EQ(*choice.local, c.page) << c.name;
    }
    // The start page is served from the Qt resource path, not from a file.
    EXPECT_EQ(ui::choosePage(nullptr, m_temp->path()).url().toString(),
              QStringLiteral("qrc:/pages/startup.html"));
    // None of these local choices writes anything into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp->path()));
}

TEST_F(PageChoiceTest, StoredPageIsWrittenAfreshUnderTheAuctionId) {
    auto shown = item("x123");
    shown->PageHtml = "<html><body>first</body></html>";
    // An item with stored HTML is written to <folder>/<id>.html and shown from there.
    PageChoice choice = ui::choosePage(shown.get(), m_temp->path());
    ASSERT_FALSE(choice.local);
    EXPECT_EQ(choice.file, m_temp->path() / "x123.html");
    // The file is the stored HTML with this 27-byte Shift_JIS meta line put in front.
    const std::string declaration = "<meta charset=\"Shift_JIS\">\n";
    EXPECT_EQ(readFile(choice.file), declaration + shown->PageHtml);
    // A page fetched while signed in carries the account's form keys.
    EXPECT_EQ(std::filesystem::status(choice.file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The URL points at that same file, so the view loads exactly what was written.
    EXPECT_TRUE(choice.url().isLocalFile());
    EXPECT_EQ(choice.url().toLocalFile().toStdString(), choice.file.string());

    // A shorter page replaces the longer one whole.
    shown->PageHtml = "<p>2</p>";
    // Writing again truncates the file, so no tail of the longer first page is left after the new
    // text.
    choice = ui::choosePage(shown.get(), m_temp->path());
    EXPECT_EQ(readFile(choice.file), declaration + "<p>2</p>");
}

TEST_F(PageChoiceTest, IdsThatCouldLeaveTheFolderShowTheStartPage) {
    // Empty ids and ids with a separator, a drive colon or two dots in a row are refused before
    // any file is written.
    for (const char* id : {"", "a/b", "..", "a..b", "a\\b", "c:d", "/etc/passwd"}) {
        auto odd = item(id);
        odd->PageHtml = "<p>x</p>";
        const PageChoice choice = ui::choosePage(odd.get(), m_temp->path());
        ASSERT_TRUE(choice.local) << id;
        EXPECT_EQ(*choice.local, LocalPage::Startup) << id;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_temp->path()));
    // A single dot is allowed, so the rule does not refuse every dot.
    EXPECT_TRUE(ui::isUsableItemFileName("a.b"));
}

TEST_F(PageChoiceTest, UnwritableFolderFallsBackToTheStartPage) {
    auto shown = item("x1");
    shown->PageHtml = "<p>x</p>";
    // An empty folder path and a folder that does not exist both fall back to the start page
    // instead of failing.
    for (const std::filesystem::path& folder : {std::filesystem::path(), m_temp->path() / "gone"}) {
        const PageChoice choice = ui::choosePage(shown.get(), folder);
        ASSERT_TRUE(choice.local) << folder;
        EXPECT_EQ(*choice.local, LocalPage::Startup);
    }
    // A folder in the way of the file name: nothing is written through or beside it.
    std::filesystem::create_directory(m_temp->path() / "x1.html");
    std::ofstream(m_temp->path() / "x1.html" / "inside") << "keep";
    // The directory named like the page file blocks the write. The choice falls back to a local
    // page, and the file inside is left as it was.
    const PageChoice blocked = ui::choosePage(shown.get(), m_temp->path());
    ASSERT_TRUE(blocked.local);
    EXPECT_EQ(readFile(m_temp->path() / "x1.html" / "inside"), "keep");
}

// zoomFromStyle reads a CSS zoom value. Empty means 100, a percentage is read with surrounding
// spaces trimmed, and a bare number is a factor (1.5 gives 150, 0.2 gives 20). A word, an
// overflowing number or a lone % gives no value.
TEST(BrowserZoom, StyleValuesAndBounds) {
    const struct {
        const char* style;
        std::optional<int> zoom;
    } styles[] = {{"", 100},
                  {"150%", 150},
                  {" 80% ", 80},
                  {"1.5", 150},
                  {"0.2", 20},
                  {"2", 200},
                  {"normal", std::nullopt},
                  {"1e400", std::nullopt},
                  {"%", std::nullopt}};
    for (const auto& s : styles)
        EXPECT_EQ(ui::zoomFromStyle(QString::fromUtf8(s.style)), s.zoom) << s.style;

    // steppedZoom refuses any result outside 20..200 instead of clamping it: 190+10 gives 200 but
    // 200+10 gives nothing, and 30-10 gives 20 but 20-10 gives nothing. Only the result is
    // checked, so 205-10 gives 195 and 15+10 gives 25.
    const struct {
        int current, step;
        std::optional<int> next;
    } steps[] = {{100, 10, 110}, {190, 10, 200},          {200, 10, std::nullopt},
                 {30, -10, 20},  {20, -10, std::nullopt}, {205, -10, 195},
                 {15, 10, 25},   {10, -10, std::nullopt}};
    for (const auto& s : steps)
        EXPECT_EQ(ui::steppedZoom(s.current, s.step), s.next) << s.current << s.step;
    // The label shows the percentage followed by a % sign.
    EXPECT_EQ(ui::zoomText(130), QStringLiteral("130%"));
}

// The pane inside a main window over a small list.
class BrowserPaneTest : public ::testing::Test {
protected:
    // The context starts with no jobs and an empty temp folder path, which is filled in once the
    // temporary folder exists.
    BrowserPaneTest()
        : m_clock(std::make_shared<core::FakeClock>()),
          m_context{m_doc,   m_settings, m_clock, nullptr, browsertest::browserTestSite(),
                    nullptr, nullptr,    nullptr, nullptr, {}} {
        browsertest::prepareBrowserTests();
        std::string error;
        m_temp = net::TempFolder::create(error);
        m_context.tempFolder = m_temp->path();
        // Three inserted auctions, each with a page whose paragraph names its id, so every row has
        // a stored page to write.
        for (const char* id : {"a1", "b2", "c3"}) {
            auto item = m_doc.createAuction(core::AucItemCreation(id));
            item->PageHtml =
                std::string("<html><head></head><body><p id=\"who\">") + id + "</p></body></html>";
            m_doc.insertAuction(std::move(item));
        }
        // The record of shown messages is static, so it is emptied for each test.
        ui::MessageBox::clearShown();
    }
    // The window is built without jobs, and the detail pane must sit on tab 1, next to the list.
    void open() {
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        ui::installBrowserCommands(m_window->commands(), *m_window, m_context);
        m_pane = ui::detailPane(*m_window);
        ASSERT_NE(m_pane, nullptr);
        EXPECT_EQ(m_window->tabs().indexOf(m_pane), 1);
    }
    // ClearAndSelect leaves exactly this one row selected, so each call replaces the previous
    // choice.
    void select(const char* id) {
        QTableView& list = m_window->listView();
        const int row = m_window->model().rowOf(m_doc.findAuction(id));
        list.selectionModel()->select(
            m_window->model().index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Pages load asynchronously, so this polls until the view's URL matches or waitUntil gives up.
    bool showing(const QString& url) {
        return browsertest::waitUntil([&] { return m_pane->view().url() == QUrl(url); });
    }
    // The file URL that choosePage is expected to produce for the id's stored page.
    QString fileUrl(const char* id) {
        return QUrl::fromLocalFile(
                   QString::fromStdString((m_temp->path() / (std::string(id) + ".html")).string()))
            .toString();
    }
    // zoomBy answers through a callback, and the result counts as false if the callback never
    // arrives.
    bool zoom(int step) {
        std::optional<bool> made;
        m_pane->zoomBy(step, [&](bool ok) { made = ok; });
        EXPECT_TRUE(browsertest::waitUntil([&] { return made.has_value(); }));
        return made.value_or(false);
    }

    core::CVeltoDoc m_doc;
    core::MemorySettings m_settings;
    std::shared_ptr<core::FakeClock> m_clock;
    std::unique_ptr<net::TempFolder> m_temp;
    ui::AppContext m_context;
    std::unique_ptr<ui::MainWindow> m_window;
    ui::BrowserPane* m_pane = nullptr;
};

TEST_F(BrowserPaneTest, DetailTabFollowsTheSelectionAndCtrlKeepsThePage) {
    open();
    QTabWidget& tabs = m_window->tabs();
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("オークション内容"));
    EXPECT_EQ(tabs.currentIndex(), 1);  // the detail tab when nothing was stored
    EXPECT_TRUE(showing(QStringLiteral("qrc:/pages/startup.html")));

    select("b2");
    EXPECT_TRUE(showing(fileUrl("b2")));

    // ShowList switches to tab 0 and checks its action.
    ASSERT_TRUE(m_window->commands().trigger(ui::cmd::ShowList));
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_TRUE(m_window->commands().action(ui::cmd::ShowList)->isChecked());
    select("c3");  // the list is current: the browser stays
    EXPECT_EQ(m_pane->view().url(), QUrl(fileUrl("b2")));

    // With Ctrl held, ShowDetail returns to the tab but keeps the b2 page instead of loading the
    // c3 row that is now selected.
    m_pane->setKeyboardModifiersSource([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    m_window->commands().trigger(ui::cmd::ShowDetail);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(m_window->commands().action(ui::cmd::ShowDetail)->isChecked());
    EXPECT_EQ(m_pane->lastChoice().file, m_temp->path() / "b2.html");

    m_window->commands().trigger(ui::cmd::ShowList);
    // Without Ctrl, ShowDetail loads the page of the current selection.
    m_pane->setKeyboardModifiersSource([] { return Qt::KeyboardModifiers(); });
    m_window->commands().trigger(ui::cmd::ShowDetail);
    EXPECT_TRUE(showing(fileUrl("c3")));

    // A running bid shows its page, and no selection the start page.
    m_doc.findAuction("a1")->BidValue = core::BidStatus::Running;
    select("a1");
    EXPECT_TRUE(showing(QStringLiteral("qrc:/pages/NowBidding.html")));
    m_window->listView().clearSelection();
    EXPECT_TRUE(showing(QStringLiteral("qrc:/pages/startup.html")));

    // The current tab index is written to the settings when the window is destroyed, here 0 after
    // ShowList.
    m_window->commands().trigger(ui::cmd::ShowList);
    m_window.reset();
    EXPECT_EQ(m_settings.getInt("MainView", "IxCurTab", -1), 0);
}

// A stored index of 0 overrides opening on the detail tab.
TEST_F(BrowserPaneTest, StoredListTabIsShownFirst) {
    m_settings.setInt("MainView", "IxCurTab", 0);
    open();
    EXPECT_EQ(m_window->tabs().currentIndex(), 0);
}

TEST_F(BrowserPaneTest, ZoomStopsAtItsBoundsWithABeep) {
    open();
    select("a1");
    ASSERT_TRUE(showing(fileUrl("a1")));
    // Zooming starts only after the page has finished loading.
    ASSERT_TRUE(
        browsertest::waitUntil([&] { return m_pane->view().page()->isLoading() == false; }));
    // From 100, ten steps of 10 reach 200. The eleventh step is refused, beeps once and leaves the
    // label unchanged.
    EXPECT_TRUE(zoom(10));
    EXPECT_EQ(m_pane->zoomLabelText(), QStringLiteral("110%"));
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(zoom(10));
    EXPECT_EQ(m_pane->zoomLabelText(), QStringLiteral("200%"));
    EXPECT_EQ(m_pane->beepCount(), 0);
    EXPECT_FALSE(zoom(10));
    EXPECT_EQ(m_pane->beepCount(), 1);
    EXPECT_EQ(m_pane->zoomLabelText(), QStringLiteral("200%"));
    // Eighteen steps down go from 200 to 20, the lower bound, and the next step is refused with a
    // second beep.
    for (int i = 0; i < 18; ++i) EXPECT_TRUE(zoom(-10));
    EXPECT_EQ(m_pane->zoomLabelText(), QStringLiteral("20%"));
    EXPECT_FALSE(zoom(-10));
    EXPECT_EQ(m_pane->beepCount(), 2);
    EXPECT_EQ(m_pane->zoomLabelText(), QStringLiteral("20%"));

    // The page itself carries the zoom, as the style the label was read from.
    std::optional<QString> style;
    // Reads the zoom back from the body style of the page.
    m_pane->view().page()->runJavaScript(QStringLiteral("document.body.style.zoom"),
                                         [&](const QVariant& v) { style = v.toString(); });
    ASSERT_TRUE(browsertest::waitUntil([&] { return style.has_value(); }));
    EXPECT_EQ(*style, QStringLiteral("20%"));
}

TEST_F(BrowserPaneTest, AddingAStoredPageSaysItIsListedAlready) {
    open();
    ASSERT_TRUE(showing(QStringLiteral("qrc:/pages/startup.html")));
    // History starts at the start page, and a1 is then shown on top of it.
    ASSERT_TRUE(browsertest::waitUntil([&] { return !m_pane->view().page()->isLoading(); }));
    select("a1");
    ASSERT_TRUE(showing(fileUrl("a1")));
    const std::size_t before = m_doc.auctions().size();
    // a1 is already in the document, so adding the shown auction only shows a message and leaves
    // the count unchanged.
    m_pane->addShownAuction();
    EXPECT_EQ(ui::MessageBox::shown(), QStringList{QStringLiteral("既に追加済みです。")});
    EXPECT_EQ(m_doc.auctions().size(), before);

    // Back to the start page, then forward again; nothing further back beeps.
    m_pane->back();
    EXPECT_TRUE(showing(QStringLiteral("qrc:/pages/startup.html")));
    m_pane->back();
    EXPECT_EQ(m_pane->beepCount(), 1);
    m_pane->forward();
    EXPECT_TRUE(showing(fileUrl("a1")));
    m_pane->forward();
    EXPECT_EQ(m_pane->beepCount(), 2);
}

TEST_F(BrowserPaneTest, AddressBoxAddsTypedAuctionsAndKeepsJunkToMend) {
    open();
    QLineEdit& box = m_pane->addressBox();
    // Two entries separated by a full-width space: a bare id and an auction URL on the site's top
    // host. Both are added, the box is cleared and no message is shown.
    box.setText(QStringLiteral("x500000001　http://page.") +
                QString::fromStdString(m_context.site.siteTopHost) +
                QStringLiteral("/jp/auction/x500000002"));
    Q_EMIT box.returnPressed();
    EXPECT_NE(m_doc.findAuction("x500000001"), nullptr);
    EXPECT_NE(m_doc.findAuction("x500000002"), nullptr);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());

    const std::size_t before = m_doc.auctions().size();
    // Text with no auction in it adds nothing, shows one message and stays in the box to be
    // corrected.
    box.setText(QStringLiteral("こんにちは"));
    Q_EMIT box.returnPressed();
    EXPECT_EQ(m_doc.auctions().size(), before);
    EXPECT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(box.text(), QStringLiteral("こんにちは"));
}

TEST_F(BrowserPaneTest, DeletingTheShownAuctionClearsThePageAndItsFile) {
    open();
    select("b2");
    ASSERT_TRUE(showing(fileUrl("b2")));
    const std::filesystem::path file = m_temp->path() / "b2.html";
    ASSERT_TRUE(std::filesystem::exists(file));
    select("a1");
    ASSERT_TRUE(showing(fileUrl("a1")));
    m_doc.DeleteAuctions({m_doc.findAuction("c3")});  // another auction: the page stays
    EXPECT_EQ(m_pane->lastChoice().file, m_temp->path() / "a1.html");
    // Deleting the shown auction switches the pane to the start page and removes the file written
    // for it.
    m_doc.DeleteAuctions({m_doc.findAuction("a1")});
    EXPECT_TRUE(showing(QStringLiteral("qrc:/pages/startup.html")));
    EXPECT_FALSE(std::filesystem::exists(m_temp->path() / "a1.html"));
}

}  // namespace
