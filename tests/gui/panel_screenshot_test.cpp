/*
 * Fills the document with fourteen auctions spread over five sellers and five groups, and gives
 * some sellers ratings, comments, a store flag, a new-seller mark or a blacklist entry. It then
 * opens the main window with the panels and saves pictures of them into the folder that
 * screenshotFolder() returns. Every picture is taken only after settle() has waited for both
 * floating panels to stop animating, so the order is always: change layout or tab, settle, grab.
 * The test checks little beyond the saves succeeding, because the files are meant to be looked at.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QTreeWidget>
#include <thread>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "gui_test_support.h"
#include "panel_test_fixture.h"
#include "ui/panels/dlg_log_window.h"
#include "ui/panels/floating_panel.h"
#include "ui/panels/group_view.h"
#include "ui/panels/status_log.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

using namespace sorvikan;

namespace {

// Pictures of the panels for people to look at; only with SORVIKAN_SHOTS_DIR set.
class PanelScreenshots : public ::testing::Test, public test::PanelFixture {};

TEST_F(PanelScreenshots, Render) {
    const QString folder = sorvikan::test::screenshotFolder();
    // With no folder set the test is skipped rather than failed; mkpath also creates any missing
    // parent folders.
    if (folder.isEmpty()) GTEST_SKIP() << "SORVIKAN_SHOTS_DIR not set";
    QDir().mkpath(folder);
    const char* sellers[] = {"tokyo_books", "Osaka-Camera", "kobe_store", "nagoya77",
                             "sapporo_fan"};
    const char* groups[] = {"", "カメラ", "本", "books", "__DEF_IGNORE__"};
    // Indexes cycle by i % 5 over sellers and groups, so tokyo_books gets items 0, 5 and 10; i % 4
    // == 0 marks items 0, 4, 8 and 12 as ended.
    for (int i = 0; i < 14; ++i) {
        core::AucItem* item = add("x" + std::to_string(100 + i),
                                  core::cp932::fromUtf8(groups[i % 5]), sellers[i % 5], i % 4 == 0);
        item->Title = sj("テスト商品 "_sj) + std::to_string(i);
    }
    m_doc.setGroupLimits(sj("カメラ"_sj), 2, true);
    core::Person* p = m_doc.sellers().find("tokyo_books");
    p->GoodRatings = 120;
    p->BadRatings = 3;
    p->TotalRatings = 123;
    p->PersonComment = sj("発送が早い"_sj);
    m_doc.sellers().find("kobe_store")->IsStore = 1;
    m_doc.sellers().find("nagoya77")->TotalRatings = core::Person::kNewSeller;
    m_doc.favourites().findOrCreate("tokyo_books")->PersonComment = sj("常連"_sj);
    m_doc.blacklist().findOrCreate("spam_seller")->AccountState = core::SellerAccount::Suspended;
    open();
    m_panels->setInstanceColour(0x8080FF);
    m_window->show();
    ui::FloatingPanel& group = m_panels->groupPanel();
    ui::FloatingPanel& seller = m_panels->sellerPanel();
    group.setGeometry(100, 100, 300, 380);
    seller.setGeometry(420, 100, 420, 380);
    // A picture is taken once both panels stand still and the events so far are handled.
    auto settle = [&] {
        // ASSERT_TRUE inside a lambda returns only from the lambda, so a timeout records a failure
        // but the test still goes on to grab.
        ASSERT_TRUE(test::waitUntil([&] { return !group.animating() && !seller.animating(); }));
        QApplication::processEvents();
    };
    m_panels->groupView().selectGroup(sj("カメラ"_sj));
    settle();
    EXPECT_TRUE(group.grab().save(folder + QStringLiteral("/group_panel.png")));
    EXPECT_TRUE(seller.grab().save(folder + QStringLiteral("/seller_panel.png")));
    m_panels->sellerView().showTab(ui::SellerView::FavouritesTab);
    settle();
    EXPECT_TRUE(seller.grab().save(folder + QStringLiteral("/seller_panel_favourites.png")));
    m_panels->sellerView().showTab(ui::SellerView::BlacklistTab);
    settle();
    EXPECT_TRUE(seller.grab().save(folder + QStringLiteral("/seller_panel_blacklist.png")));
    // The main tab is restored so the composite pictures below show the main seller list.
    m_panels->sellerView().showTab(ui::SellerView::MainTab);

    // The whole window with both panels over it, as a person sees them.
    auto composite = [&](const QString& name) {
        QPixmap picture = m_window->grab();
        QPainter painter(&picture);
        for (ui::FloatingPanel* panel : {&group, &seller}) {
            // Both geometries are taken in the same coordinates, so a panel's place in the window
            // picture is its top-left minus the window's; with the window at 0,0 the group panel
            // at 760,40 is painted at 760,40.
            const QPoint at = panel->geometry().topLeft() - m_window->geometry().topLeft();
            painter.drawPixmap(at, panel->grab());
            painter.setPen(Qt::darkGray);
            // The rectangle is shrunk by one pixel on the right and bottom because drawRect with a
            // one-pixel pen covers width+1 by height+1 pixels.
            painter.drawRect(QRect(at, panel->size()).adjusted(0, 0, -1, -1));
        }
        painter.end();
        EXPECT_TRUE(picture.save(folder + name));
    };
    m_window->setGeometry(0, 0, 1200, 700);
    group.setGeometry(760, 40, 300, 360);
    seller.setGeometry(820, 300, 360, 360);
    settle();
    composite(QStringLiteral("/main_with_panels.png"));

    // Both panels are folded and settled before the folded pictures and the second composite are
    // taken.
    group.fold(false);
    seller.fold(false);
    settle();
    EXPECT_TRUE(group.grab().save(folder + QStringLiteral("/group_folded.png")));
    EXPECT_TRUE(seller.grab().save(folder + QStringLiteral("/seller_folded.png")));
    composite(QStringLiteral("/main_with_folded_panels.png"));

    ui::DlgLogWindow& log = m_panels->logWindow();
    log.show();
    log.enableBox().setChecked(true);
    const char* operations[] = {"ログイン", "商品情報取得", "サムネイル取得", "出品者情報取得",
                                "入札"};
    for (int i = 0; i < 5; ++i) {
        std::shared_ptr<ui::StatusLog> sink = m_panels->statusLog();
        // Each trace is made on its own thread, and that thread is joined before the next one
        // starts, so the five entries arrive in a fixed order; the sink is copied into the lambda
        // so it stays alive while the thread runs. Entry 0 has no auction id and entry 2 is never
        // marked as succeeded.
        std::thread worker([sink, i, &operations] {
            net::ActivityTrace trace(sink.get(), i == 0 ? std::string() : "x10" + std::to_string(i),
                                     core::cp932::fromUtf8(operations[i]));
            if (i != 2) trace.setSucceeded();
        });
        worker.join();
    }
    // runPending handles whatever is waiting on the fixture's queue dispatcher, so any work the
    // traces queued there is done before the log is resized and grabbed.
    m_dispatcher.runPending();
    log.resize(560, 260);
    settle();
    EXPECT_TRUE(log.grab().save(folder + QStringLiteral("/status_window.png")));
}

}  // namespace
