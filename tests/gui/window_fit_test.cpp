// The main window on a laptop's screen: it narrows to about 1024 pixels (the command buttons
// fold into the tool bar's overflow) and its first placement lies on a 1366 x 768 screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "app/command_setup.h"
#include "core/auc_item.h"
#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/auction_list_model.h"
#include "ui/command_ids.h"
#include "ui/main_window.h"

using namespace sorvikan;

namespace {

class WindowFitTest : public ::testing::Test {
protected:
    WindowFitTest()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(1800000000))) {
        m_context.tempFolder = QFile::encodeName(m_dir.path()).toStdString();
        for (const char* id : {"x100000001", "x100000002"})
            m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(id)));
        // Everything the program puts in the window: the detail page, the side browser, the
        // panels.
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        app::installCommands(*m_window, m_context, nullptr);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    ui::AppContext m_context{m_doc, m_settings, m_clock};
    std::unique_ptr<ui::MainWindow> m_window;
};

TEST_F(WindowFitTest, NarrowsToALaptopScreenWithTheButtonsInTheToolBar) {
    m_window->show();
    EXPECT_LE(m_window->minimumSizeHint().width(), 1024);
    EXPECT_LE(m_window->minimumSizeHint().height(), 600);
    // The buttons are in the tool bar; at 1024 pixels what does not fit goes to its overflow,
    // still there to be pressed.
    QAbstractButton* login = m_window->headerButton(ui::cmd::Login);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(m_window->commandBar().isAncestorOf(login));
    for (const int width : {1366, 1024}) {
        m_window->resize(width, 700);
        EXPECT_EQ(m_window->width(), width);
        // Every tab's page fits the window.
        for (int tab = 0; tab < m_window->tabs().count(); ++tab)
            EXPECT_LE(m_window->tabs().widget(tab)->minimumSizeHint().width(), width) << tab;
    }
}

TEST_F(WindowFitTest, FirstPlacementLiesOnTheScreen) {
    for (const QRect available :
         {QRect(0, 0, 1366, 768 - 32), QRect(0, 27, 1024, 768 - 27), QRect(1920, 0, 1920, 1050)}) {
        const QRect first = ui::MainWindow::firstPlacement(available);
        EXPECT_TRUE(available.contains(first)) << available.width() << "x" << available.height();
        EXPECT_GE(first.width(), m_window->minimumSizeHint().width()) << available.width();
        EXPECT_GE(first.height(), m_window->minimumSizeHint().height()) << available.height();
        EXPECT_LE(std::abs(first.center().x() - available.center().x()), 1);
    }
}

TEST_F(WindowFitTest, SideBrowserSitsAtTheTopLeftTallEnoughToRead) {
    m_window->resize(1366, 700);
    m_window->show();
    QWidget* side = m_window->headerSideWidget();
    ASSERT_NE(side, nullptr);
    EXPECT_GE(side->height(), 100);
    const QPoint at = side->mapTo(m_window.get(), QPoint(0, 0));
    const QPoint tabs = m_window->tabs().mapTo(m_window.get(), QPoint(0, 0));
    EXPECT_LT(at.y() + side->height(), tabs.y() + 1);
    EXPECT_LT(at.x(), 20);
}

// Every layout's price and status lines fit their columns as the list first fits them, the
// bold reservation lines and a status that is not there yet included; the multi-line layouts show
// the label's colour square.
TEST_F(WindowFitTest, PriceAndStatusLinesFitTheirColumnsInEveryLayout) {
    core::AucItem* reserved = m_doc.findAuction("x100000001");
    reserved->CurrentPrice = 1234567;
    reserved->StartPrice = 1000000;
    reserved->BuyNowPrice = 99999999;
    reserved->HasReserve = 1;
    reserved->Ended = 1;
    reserved->BidPrice = 88888888;
    reserved->BidTime = 3599;
    reserved->Label = 3;
    m_window->resize(1326, 690);
    m_window->show();
    struct Layout {
        ui::ListLayout layout;
        std::vector<int> columns;  // prices and status
        int status;
    };
    const Layout layouts[] = {{ui::ListLayout::OneLine, {12, 13, 14, 22, 23}, 23},
                              {ui::ListLayout::TwoLines, {9, 10, 11}, 11},
                              {ui::ListLayout::FiveLines, {6, 7}, 7},
                              {ui::ListLayout::SevenLines, {6, 7}, 7}};
    QFont bold = m_window->listView().font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QFontMetrics regular(m_window->listView().font());
    const int longestStatus =
        metrics.horizontalAdvance(QStringLiteral("落札上限に達したため入札中止"));
    for (const Layout& l : layouts) {
        m_window->setListLayout(l.layout);
        m_window->fitColumns();
        ui::AuctionListModel& model = m_window->model();
        const int row = model.rowOf(reserved);
        for (const int column : l.columns) {
            const QStringList lines =
                model.data(model.index(row, column), Qt::DisplayRole).toString().split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                const QFontMetrics& used = model.lineBold(row, column, i) ? metrics : regular;
                EXPECT_LE(used.horizontalAdvance(lines[i]) + 6,
                          m_window->listView().columnWidth(column))
                    << static_cast<int>(l.layout) << " column " << column << " "
                    << lines[i].toStdString();
            }
        }
        EXPECT_GE(m_window->listView().columnWidth(l.status), longestStatus)
            << static_cast<int>(l.layout);
        const int labelColumn = l.layout == ui::ListLayout::OneLine
                                    ? 8
                                    : (l.layout == ui::ListLayout::TwoLines ? 4 : 3);
        EXPECT_TRUE(model.squareColour(row, labelColumn).has_value()) << static_cast<int>(l.layout);
    }
}

}  // namespace
