/*
 * Renders two pictures for manual inspection: the main window with the side browser showing the
 * selection step's loaded page, and the group panel while a dragged auction hovers over a group.
 * The test skips unless a screenshot folder is set. It fills the fixture with six auctions,
 * installs list drag-and-drop and the side browser, then waits for the page load before the first
 * grab.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser_test_support.h"
#include "gui_test_support.h"
#include "panel_test_fixture.h"
#include "ui/browser/side_browser.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/panels/floating_panel.h"
#include "ui/panels/group_view.h"

using namespace sorvikan;

namespace {

// Pictures of a drag over the group tree and of the side browser; only with SORVIKAN_SHOTS_DIR.
class GapsScreenshots : public ::testing::Test, public test::PanelFixture {};

TEST_F(GapsScreenshots, Render) {
    const QString folder = sorvikan::test::screenshotFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "SORVIKAN_SHOTS_DIR not set";
    QDir().mkpath(folder);
    browsertest::prepareBrowserTests();
    // Odd i gets "cars" and even i no group, so x101, x103 and x105 are in "cars" while x100,
    // dragged later, is not.
    for (int i = 0; i < 6; ++i) add("x" + std::to_string(100 + i), i % 2 ? "cars" : "", "seller");
    open();
    ui::installListDragDrop(*m_window, m_context);
    ui::SideBrowser& side = ui::installSideBrowser(*m_window, m_context, true);
    m_window->show();
    // The side browser shows the page of the selection step, loaded.
    auto* view = side.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    bool loaded = false;
    // Connected before runSelectionStep, so a load that finishes during that call still sets the
    // flag.
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&loaded] { loaded = true; });
    m_window->runSelectionStep();
    ASSERT_TRUE(test::waitUntil([&] { return loaded; })) << view->url().toString().toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(m_window->grab().save(folder + QStringLiteral("/main_with_side_browser.png")));

    ui::GroupView& groups = m_panels->groupView();
    // Enter and then move go to the tree's viewport, where item views take drag events, so the
    // hover highlight on "cars" is painted before the grab.
    auto data = ui::ListDragDrop::of(*m_window)->dragData({m_doc.findAuction("x100")});
    const QPoint at = groups.tree().visualItemRect(groups.itemOf("cars")).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(groups.tree().viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(groups.tree().viewport(), &move);
    QApplication::processEvents();
    EXPECT_TRUE(
        m_panels->groupPanel().grab().save(folder + QStringLiteral("/group_drop_highlight.png")));
}

}  // namespace
