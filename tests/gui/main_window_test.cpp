/*
 * Checks what the main window shows and stores: its status panes, screenshot mode, selection
 * counts, list layouts with their column settings, the date filter, its placement, refresh target
 * lists, labels, the address check, and the delayed selection step. Each test opens a fresh window
 * over the fixture's document, settings and fake clock. Because the settings outlive the window,
 * values written when a window is destroyed can be read afterwards. The list model has a hidden
 * marker row above and below the auctions, so with three auctions the rows run from 0 to 4.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <memory>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "gui_test_support.h"

using namespace sorvikan;
using core::OleDate;

namespace {

// The fake clock starts here. Every auction ends one hour later, so none is over unless a test
// moves its end time back.
const OleDate kNow = OleDate::fromParts(2026, 12, 17, 12, 0, 5);

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(*kNow.toTimeT()))) {
        for (const char* id : {"a1", "b2", "c3"}) {
            auto item = m_doc.createAuction(core::AucItemCreation(id));
            item->EndTime = kNow.addSeconds(3600);
            m_doc.insertAuction(std::move(item));
        }
    }
    std::unique_ptr<ui::MainWindow> open() {
        return std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
    }

    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
};

TEST_F(MainWindowTest, HeaderAndStatusPanes) {
    // With an empty password the user id pane shows the unset text. After a password is restored,
    // the document's notice makes the pane show "buyer".
    m_doc.restoreAccount("buyer", {});
    auto window = open();
    EXPECT_EQ(window->userIdText(), QStringLiteral("(未設定)"));
    EXPECT_EQ(window->loginStatusText(), QStringLiteral("未ログイン"));
    EXPECT_EQ(window->clockText(), QStringLiteral("12/17(木) 12:00:05"));
    EXPECT_EQ(window->messagePaneText(), QStringLiteral("3 行中 0 行選択"));
    EXPECT_EQ(window->communicationPaneText(), QStringLiteral("通信中データ： 0 件"));
    EXPECT_EQ(window->groupPaneText(), QStringLiteral("全てのグループ　　　"));
    EXPECT_EQ(window->sellerPaneText(), QStringLiteral("全ての出品者　　　"));
    // The pane adds both job counts: 2 + 3 shows 5.
    window->jobCountsChanged(2, 3);
    EXPECT_EQ(window->communicationPaneText(), QStringLiteral("通信中データ： 5 件"));
    // The document tells the window of both changes.
    m_doc.restoreAccount("buyer", "secret");
    EXPECT_EQ(window->userIdText(), QStringLiteral("buyer"));
    EXPECT_EQ(window->loginStatusText(), QStringLiteral("未ログイン"));
    m_doc.setLoginState(core::LoginPhase::LoggedIn);
    EXPECT_EQ(window->loginStatusText(), QStringLiteral("ログイン済み"));
}

TEST_F(MainWindowTest, ScreenshotModeHidesAccountAndClock) {
    m_doc.restoreAccount("buyer", "secret");
    auto window = open();
    // Screenshot mode replaces the user id and the clock with fixed texts, whatever the document
    // and the clock hold.
    window->setScreenshotMode(true);
    EXPECT_EQ(window->userIdText(), QStringLiteral("abcdefg"));
    EXPECT_EQ(window->clockText(), QStringLiteral("11/11(土) 23:59:59"));
}

TEST_F(MainWindowTest, SelectionCountSkipsMarkerRows) {
    auto window = open();
    QTableView& list = window->listView();
    // Select all counts three of the five rows. The marker rows 0 and 4 stay unselected.
    list.selectAll();
    EXPECT_EQ(window->messagePaneText(), QStringLiteral("3 行中 3 行選択"));
    EXPECT_FALSE(list.selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(list.selectionModel()->isRowSelected(4, {}));
}

TEST_F(MainWindowTest, LayoutSwitchKeepsSelectionAndStoresColumns) {
    auto window = open();
    ASSERT_EQ(window->model().layout(), ui::ListLayout::TwoLines);
    QTableView& list = window->listView();
    core::AucItem* b2 = m_doc.findAuction("b2");
    const int row = window->model().rowOf(b2);
    list.selectionModel()->select(window->model().index(row, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Switching from two lines to seven keeps b2 selected, stores 3 as ViewLinesPerAuction, and
    // writes the old layout's column settings at once.
    window->setListLayout(ui::ListLayout::SevenLines);
    EXPECT_EQ(window->model().layout(), ui::ListLayout::SevenLines);
    EXPECT_EQ(window->model().columnCount(), 8);
    const QModelIndexList selected = list.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(window->model().itemAt(selected[0].row()), b2);
    EXPECT_EQ(m_settings.getInt("MainView", "ViewLinesPerAuction", -1), 3);
    EXPECT_EQ(m_settings.getInt("VeltoMainViewDouble700", "ColumnWidth03", -1), 162);
    EXPECT_EQ(m_settings.getInt("VeltoMainViewDouble700", "ColumnOrder11", -1), 11);
    // Destroying the window writes the current layout's columns under that layout's own section.
    window.reset();
    EXPECT_EQ(m_settings.getInt("VeltoMainViewFive_7_700", "ColumnWidth02", -1), 120);
}

TEST_F(MainWindowTest, DateFilterIsStoredAndApplied) {
    core::AucItem* a1 = m_doc.findAuction("a1");
    // a1 ended one second before now, so filter 0 leaves it out: 2 of 3 rows remain, and the
    // filter value is stored.
    a1->EndTime = kNow.addSeconds(-1);
    auto window = open();
    window->setDateFilter(0);
    EXPECT_EQ(window->model().auctionCount(), 2u);
    EXPECT_EQ(m_settings.getInt("MainView", "DateFilter", -5), 0);
    EXPECT_EQ(window->messagePaneText(), QStringLiteral("2 行中 0 行選択"));
}

TEST_F(MainWindowTest, AnAddedAuctionIsSelectedAlone) {
    auto window = open();
    window->listView().selectAll();
    // Adding an auction replaces a full selection with the new row alone.
    core::AucItem* added = m_doc.AddAuction("z9");
    ASSERT_NE(added, nullptr);
    const QModelIndexList selected = window->listView().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(window->model().itemAt(selected[0].row()), added);
    EXPECT_EQ(window->messagePaneText(), QStringLiteral("4 行中 1 行選択"));
}

TEST_F(MainWindowTest, PlacementIsStoredAndMarkerRowsHidden) {
    {
        auto window = open();
        // The first and last model rows are the hidden markers; row 1 is the first auction.
        EXPECT_TRUE(window->listView().isRowHidden(0));
        EXPECT_TRUE(window->listView().isRowHidden(window->model().rowCount() - 1));
        EXPECT_FALSE(window->listView().isRowHidden(1));
        // The window is set to normal state before the geometry so that the stored placement comes
        // from this rectangle. Leaving the scope destroys the window and writes PosLeft and
        // PosRight 700 apart, with Maximized 0.
        window->setWindowState(Qt::WindowNoState);
        window->setGeometry(40, 50, 700, 500);
    }
    EXPECT_EQ(m_settings.getInt("VeltoMainWindow", "PosRight", 0) -
                  m_settings.getInt("VeltoMainWindow", "PosLeft", 0),
              700);
    EXPECT_EQ(m_settings.getInt("VeltoMainWindow", "Maximized", -1), 0);
}

TEST_F(MainWindowTest, RefreshTargetsAndLabels) {
    core::AucItem* a1 = m_doc.findAuction("a1");
    core::AucItem* b2 = m_doc.findAuction("b2");
    // a1 has ended with a winner, b2 is past its end without being marked ended, and c3 is still
    // running. That gives 3 in all, 2 unsettled, and only b2 overdue.
    a1->EndTime = kNow.addSeconds(-10);
    a1->Ended = 1;
    a1->HighestBidder = "winner";
    b2->EndTime = kNow.addSeconds(-10);
    auto window = open();
    EXPECT_EQ(window->model().allAuctions().size(), 3u);
    EXPECT_EQ(window->model().unsettledAuctions().size(), 2u);
    ASSERT_EQ(window->model().overdueAuctions().size(), 1u);
    EXPECT_EQ(window->model().overdueAuctions()[0], b2);

    QTableView& list = window->listView();
    list.selectionModel()->select(window->model().index(window->model().rowOf(b2), 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The label goes only to the selected row, b2; a1 keeps 0.
    window->setLabelOfSelected(3);
    EXPECT_EQ(b2->Label, 3);
    EXPECT_EQ(a1->Label, 0);
}

TEST(MainWindowAddresses, OnlyWebAddressesAreOpened) {
    // Only http and https addresses pass. Other schemes, text starting with an option-like word,
    // and an empty string are refused.
    const std::pair<const char*, bool> cases[] = {
        {"http://page.auctions.sorvikan.test/jp/auction/a1", true},
        {"https://example.com/x?a=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-new http://x", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(ui::MainWindow::isOpenableAddress(url), ok) << url;
}

}  // namespace

namespace {

TEST_F(MainWindowTest, SelectionStepWaitsForTheUserToSettle) {
    auto window = open();
    std::vector<std::vector<std::string>> heard;
    window->addSelectionListener([&heard](const std::vector<core::AucItem*>& items) {
        std::vector<std::string> ids;
        for (const core::AucItem* item : items) ids.push_back(item->AuctionId);
        heard.push_back(ids);
    });
    // Runs events queued while the window opened, before the pending step is flushed.
    QCoreApplication::processEvents();
    // A step the opening left pending is taken now, so that it cannot be heard below.
    window->runSelectionStep();
    heard.clear();
    QTableView& list = window->listView();
    // Three quick changes make one step, with the last selection.
    list.selectRow(window->model().rowOf(m_doc.findAuction("a1")));
    list.selectRow(window->model().rowOf(m_doc.findAuction("b2")));
    list.selectRow(window->model().rowOf(m_doc.findAuction("c3")));
    EXPECT_TRUE(heard.empty());
    // The step runs only after the selection settles, and it delivers just the last selection, c3.
    ASSERT_TRUE(test::waitUntil([&] { return !heard.empty(); }));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::vector<std::string>{"c3"});
}

}  // namespace
