/*
 * Exercises the group and seller floating panels of the main window. It covers where they first
 * appear, toggling from their commands, folding into a bar and unfolding, stored state, staying on
 * screen, hiding while the main window is minimised, and hover activation of their controls.
 * fold(false) and unfold(false) take effect at once, while true animates. So tests call
 * finishAnimation() or wait until animating() is false before checking geometry. checked()
 * refreshes all command states before reading a menu item's check mark.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "gui_test_support.h"
#include "panel_test_fixture.h"
#include "ui/browser/side_browser.h"
#include "ui/command_ids.h"
#include "ui/panels/floating_panel.h"
#include "ui/panels/group_view.h"
#include "ui/panels/hover_activation.h"
#include "ui/window_placement.h"

using namespace sorvikan;
using ui::FloatingPanel;

namespace {

// PanelFixture supplies open(), m_window, m_panels and m_settings; the panels start only once the
// window is shown.
class FloatingPanelTest : public ::testing::Test, public test::PanelFixture {
protected:
    // The main window shown, so the panels start.
    ui::Panels& show() {
        ui::Panels& panels = open();
        m_window->show();
        return panels;
    }
    FloatingPanel& group() { return m_panels->groupPanel(); }
    FloatingPanel& seller() { return m_panels->sellerPanel(); }
    // Updates every command first, so the check mark reflects the panel's current visibility.
    bool checked(int id) {
        m_window->commands().updateAll();
        return m_window->commands().action(id)->isChecked();
    }
};

TEST_F(FloatingPanelTest, FirstStartTakesTheDefaultPlaces) {
    ui::Panels& panels = open();
    // The program's header carries the side browser at its top left.
    auto* side = new QWidget;
    side->setFixedSize(ui::kSideBrowserWidth, ui::kSideBrowserHeight);
    m_window->setHeaderSideWidget(side);
    m_window->setGeometry(ui::MainWindow::firstPlacement(ui::screenArea(m_window.get())));
    m_window->show();
    (void)panels;
    EXPECT_TRUE(group().isVisible());
    EXPECT_TRUE(seller().isVisible());
    // Their first spots, kept reachable on the screen.
    const QRect area = ui::screenArea(m_window.get());
    // Index 0 is the group panel's spot and 1 the seller's. Each spot is clamped by keepOnScreen
    // with the screen margin.
    EXPECT_EQ(group().normalRect(),
              ui::keepOnScreen(ui::firstPanelSpot(*m_window, 0), area, ui::screenMargin()));
    EXPECT_EQ(seller().normalRect(),
              ui::keepOnScreen(ui::firstPanelSpot(*m_window, 1), area, ui::screenMargin()));
    EXPECT_EQ(group().windowTitle(), QStringLiteral("グループ"));
    EXPECT_EQ(seller().windowTitle(), QStringLiteral("出品者"));
    EXPECT_TRUE(checked(ui::cmd::GroupWindow));
    EXPECT_TRUE(checked(ui::cmd::SellerWindow));
}

// The list's price and status columns stay uncovered in every layout, on a wide and on a
// laptop-sized window: the panels go into the empty band right of the header when it has room,
// else to the list's bottom left.
TEST_F(FloatingPanelTest, FirstSpotsLeaveThePriceAndStatusColumnsFree) {
    open();
    auto* side = new QWidget;
    side->setFixedSize(ui::kSideBrowserWidth, ui::kSideBrowserHeight);
    m_window->setHeaderSideWidget(side);
    m_window->show();
    struct Layout {
        ui::ListLayout layout;
        std::vector<int> columns;  // prices and status
    };
    const Layout layouts[] = {{ui::ListLayout::OneLine, {12, 13, 14, 22, 23}},
                              {ui::ListLayout::TwoLines, {9, 10, 11}},
                              {ui::ListLayout::FiveLines, {6, 7}},
                              {ui::ListLayout::SevenLines, {6, 7}}};
    // Both widths at height 690, with each layout in turn. processEvents lets the list lay out its
    // new columns before positions are read.
    for (const int width : {1326, 984}) {
        m_window->resize(width, 690);
        for (const Layout& l : layouts) {
            m_window->setListLayout(l.layout);
            QApplication::processEvents();
            const QRect group = ui::firstPanelSpot(*m_window, 0);
            const QRect seller = ui::firstPanelSpot(*m_window, 1);
            EXPECT_FALSE(group.intersects(seller)) << width;
            EXPECT_GE(group.width(), FloatingPanel::kMinWidth);
            EXPECT_GE(group.height(), FloatingPanel::kMinHeight);
            QTableView& list = m_window->listView();
            for (const int column : l.columns) {
                const int x = list.columnViewportPosition(column);
                // Columns scrolled away or past the visible width are skipped, since a panel
                // cannot cover them.
                if (x < 0 || x >= list.viewport()->width()) continue;
                // The column's cells in global coordinates: from its viewport offset, one column
                // wide and the full viewport height.
                const QRect cells(list.viewport()->mapToGlobal(QPoint(x, 0)),
                                  QSize(list.columnWidth(column), list.viewport()->height()));
                EXPECT_FALSE(cells.intersects(group)) << width << " column " << column;
                EXPECT_FALSE(cells.intersects(seller)) << width << " column " << column;
            }
        }
    }
}

TEST_F(FloatingPanelTest, ToggleHidesAndShowsAndUnfoldsAFoldedPanel) {
    show();
    m_window->commands().trigger(ui::cmd::GroupWindow);
    EXPECT_FALSE(group().isVisible());
    EXPECT_FALSE(checked(ui::cmd::GroupWindow));
    m_window->commands().trigger(ui::cmd::GroupWindow);
    EXPECT_TRUE(group().isVisible());
    EXPECT_TRUE(checked(ui::cmd::GroupWindow));

    // A folded panel's menu item unfolds it rather than hiding it.
    group().fold(false);
    m_window->commands().trigger(ui::cmd::GroupWindow);
    group().finishAnimation();
    EXPECT_FALSE(group().isFolded());
    EXPECT_TRUE(group().isVisible());
    EXPECT_TRUE(checked(ui::cmd::GroupWindow));
}

TEST_F(FloatingPanelTest, FoldingMakesABarWithItsTwoButtons) {
    show();
    group().setGeometry(100, 120, 320, 400);
    const QRect normal = group().geometry();
    group().fold(false);
    EXPECT_TRUE(group().isFolded());
    EXPECT_FALSE(group().view()->isVisible());
    // For this 320-wide panel the bar is kMaxBarWidth wide and barHeight tall. The close button
    // sits 3 px from the right edge and 2 px from the top, square at the bar height minus 4, and
    // the restore button sits 2 px to its left.
    EXPECT_EQ(group().height(), group().barHeight());
    EXPECT_EQ(group().width(), FloatingPanel::kMaxBarWidth);
    EXPECT_EQ(group().normalRect(), normal);
    // The bar cannot be made larger than itself.
    EXPECT_EQ(group().maximumSize(), group().size());
    ASSERT_NE(group().closeButton(), nullptr);
    ASSERT_NE(group().restoreButton(), nullptr);
    const QRect close = group().closeButton()->geometry();
    EXPECT_EQ(close.right(), group().width() - 3);
    EXPECT_EQ(close.top(), 2);
    EXPECT_EQ(close.width(), group().height() - 4);
    EXPECT_EQ(group().restoreButton()->geometry().right(), close.left() - 2);
    // The bar tells what the list is filtered by.
    EXPECT_EQ(group().barText(), QStringLiteral("全てのグループ　　　"));

    group().restoreButton()->click();
    group().finishAnimation();
    EXPECT_FALSE(group().isFolded());
    EXPECT_EQ(group().geometry(), normal);
    EXPECT_TRUE(group().view()->isVisible());
    // The bar's buttons exist only while folded.
    EXPECT_EQ(group().closeButton(), nullptr);

    group().fold(false);
    // Closing from the bar hides the panel and clears its visible flag, unlike the hiding during a
    // minimised main window.
    group().closeButton()->click();
    EXPECT_FALSE(group().isVisible());
    EXPECT_FALSE(group().isPanelVisible());
}

TEST_F(FloatingPanelTest, ANarrowPanelFoldsToItsOwnWidthAndUnfoldedKeepsAMinimumSize) {
    show();
    // A panel narrower than the bar maximum keeps its 150 px width when folded. Once unfolded, a
    // 20 x 20 resize is held at the minimum size.
    group().setGeometry(100, 120, 150, 300);
    group().fold(false);
    EXPECT_EQ(group().width(), 150);
    group().unfold(false);
    group().resize(20, 20);
    EXPECT_EQ(group().size(), QSize(FloatingPanel::kMinWidth, FloatingPanel::kMinHeight));
}

TEST_F(FloatingPanelTest, AMovedBarUnfoldsAtItsNewPlaceWithTheOldSize) {
    show();
    group().setGeometry(100, 120, 320, 400);
    group().fold(false);
    // Moving the bar by (50, 30) moves the remembered rectangle, so unfolding gives (150, 150)
    // with the old 320 x 400 size.
    group().move(group().pos() + QPoint(50, 30));
    group().unfold(false);
    EXPECT_EQ(group().geometry(), QRect(150, 150, 320, 400));
}

TEST_F(FloatingPanelTest, DoubleClickAndRightReleaseOnTheBarToggleFolding) {
    show();
    group().setGeometry(100, 120, 320, 400);
    group().fold(false);
    // A point inside the bar. A left double click unfolds. A right press alone leaves the bar
    // folded, and the right release unfolds it.
    const QPointF at(10, 5);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, group().mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&group(), &doubleClick);
    group().finishAnimation();
    EXPECT_FALSE(group().isFolded());

    group().fold(false);
    QMouseEvent press(QEvent::MouseButtonPress, at, group().mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&group(), &press);
    EXPECT_TRUE(group().isFolded());
    QMouseEvent release(QEvent::MouseButtonRelease, at, group().mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&group(), &release);
    group().finishAnimation();
    EXPECT_FALSE(group().isFolded());
}

TEST_F(FloatingPanelTest, AnimationsEndAtTheirTarget) {
    show();
    group().setGeometry(100, 120, 320, 400);
    group().fold(true);
    EXPECT_TRUE(group().animating());
    ASSERT_TRUE(test::waitUntil([&] { return !group().animating(); }));
    // The animated fold of a 320-wide panel ends at 200 x barHeight, with the bar buttons present.
    EXPECT_EQ(group().size(), QSize(200, group().barHeight()));
    EXPECT_NE(group().closeButton(), nullptr);
    group().unfold(true);
    ASSERT_TRUE(test::waitUntil([&] { return !group().animating(); }));
    EXPECT_EQ(group().geometry(), QRect(100, 120, 320, 400));
}

TEST_F(FloatingPanelTest, StateIsStoredAndComesBack) {
    show();
    // Stored as left 110 and bottom 130 + 350 = 480. Folded is stored as Minimized 1 while Visible
    // stays 1; the closed seller panel stores Visible 0.
    group().setGeometry(110, 130, 300, 350);
    group().fold(false);
    seller().closePanel();
    m_window.reset();
    EXPECT_EQ(m_settings.getInt("VeltoGroupWindow", "PosLeft", 0), 110);
    EXPECT_EQ(m_settings.getInt("VeltoGroupWindow", "PosBottom", 0), 480);
    EXPECT_EQ(m_settings.getInt("VeltoGroupWindow", "Minimized", 0), 1);
    EXPECT_EQ(m_settings.getInt("VeltoGroupWindow", "Visible", 0), 1);
    EXPECT_EQ(m_settings.getInt("VeltoGroupWindow", "Maximized", -1), 0);
    EXPECT_EQ(m_settings.getInt("VeltoPersonWindow", "Visible", 1), 0);

    // A new window and panels are built from the stored settings.
    show();
    // A panel that was folded starts folded; one that was hidden starts hidden.
    EXPECT_TRUE(group().isFolded());
    EXPECT_TRUE(group().isVisible());
    EXPECT_EQ(group().normalRect(), QRect(110, 130, 300, 350));
    EXPECT_FALSE(seller().isVisible());
    EXPECT_FALSE(checked(ui::cmd::SellerWindow));
}

TEST_F(FloatingPanelTest, AStoredPlaceOffTheScreenIsBroughtBack) {
    // The stored rectangle is 300 x 400, far to the right of the screen and above it. The panel
    // keeps that size, with its left edge moved to within 200 px of the screen's right edge and
    // its top set to the screen's top.
    m_settings.setInt("VeltoGroupWindow", "PosLeft", 50000);
    m_settings.setInt("VeltoGroupWindow", "PosTop", -500);
    m_settings.setInt("VeltoGroupWindow", "PosRight", 50300);
    m_settings.setInt("VeltoGroupWindow", "PosBottom", -100);
    show();
    const QRect screen = group().screen()->availableGeometry();
    const QRect placed = group().normalRect();
    EXPECT_EQ(placed.size(), QSize(300, 400));
    EXPECT_LT(placed.left(), screen.right());
    EXPECT_GT(placed.left(), screen.right() - 200);
    EXPECT_EQ(placed.top(), screen.top());
}

TEST_F(FloatingPanelTest, PanelsHideWhileTheMainWindowIsMinimised) {
    show();
    m_window->commands().trigger(ui::cmd::SellerWindow);
    ASSERT_FALSE(seller().isVisible());
    // Minimising hides the panels but keeps isPanelVisible, so restoring shows only the panels the
    // user left visible.
    m_window->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(group().isVisible());
    EXPECT_TRUE(group().isPanelVisible());
    m_window->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(group().isVisible());
    // A panel hidden by the user stays hidden.
    EXPECT_FALSE(seller().isVisible());
}

TEST_F(FloatingPanelTest, HoverActivationNeedsTheProgramInFrontAndTheCursorOnTheControl) {
    show();
    QTreeWidget& tree = m_panels->groupView().tree();
    auto* hover = ui::HoverActivation::of(&tree);
    ASSERT_NE(hover, nullptr);
    QPoint cursor = tree.mapToGlobal(QPoint(5, 5));
    // tryActivate reads this controllable position instead of the real cursor.
    ui::HoverActivation::setCursorSource([&cursor] { return cursor; });

    // Another application in front: no window of ours has the focus.
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    // With no active window of the program, activation is refused.
    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(hover->tryActivate());

    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    m_window->listView().setFocus();
    ASSERT_TRUE(test::waitUntil([] { return QApplication::focusWidget() != nullptr; }));
    // With the program active, a cursor 20 px left of the tree still fails, and a cursor inside
    // the tree succeeds and focuses it.
    cursor = tree.mapToGlobal(QPoint(-20, 5));
    EXPECT_FALSE(hover->tryActivate());
    cursor = tree.mapToGlobal(QPoint(5, 5));
    EXPECT_TRUE(hover->tryActivate());
    EXPECT_TRUE(test::waitUntil([&] { return tree.hasFocus(); }));

    // A mouse move restarts the 100 ms timer.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(cursor), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    EXPECT_TRUE(hover->timer().isActive());
    EXPECT_EQ(hover->timer().interval(), 100);
    // Removes the test's cursor source.
    ui::HoverActivation::setCursorSource({});
}

TEST(HoverActivationList, TakesAtMostTenWindows) {
    // The window list is class-level, so it is cleared before and after the test.
    ui::HoverActivation::clearWindows();
    std::vector<std::unique_ptr<QWidget>> windows;
    // Eleven windows for ten places: the eleventh is refused until one of the first ten is
    // destroyed.
    for (int i = 0; i < 11; ++i) windows.push_back(std::make_unique<QWidget>());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ui::HoverActivation::enterWindow(windows[static_cast<std::size_t>(i)].get()));
    EXPECT_FALSE(ui::HoverActivation::enterWindow(windows[10].get()));
    // A window that is gone frees its place.
    windows[0].reset();
    EXPECT_TRUE(ui::HoverActivation::enterWindow(windows[10].get()));
    ui::HoverActivation::clearWindows();
}

}  // namespace

namespace {

TEST_F(FloatingPanelTest, MinimisingAPanelFoldsIt) {
    show();
    group().setGeometry(100, 120, 320, 400);
    // Minimising a panel folds it with animation instead. The panel stays visible and not
    // minimised, with its normal rectangle kept.
    group().setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(test::waitUntil([&] { return group().isFolded() && !group().animating(); }));
    EXPECT_FALSE(group().isMinimized());
    EXPECT_TRUE(group().isVisible());
    EXPECT_EQ(group().normalRect(), QRect(100, 120, 320, 400));
}

}  // namespace
