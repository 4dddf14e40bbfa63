#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include "core/item_filter.h"
#include "panel_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/panels/dlg_log_window.h"
#include "ui/panels/floating_panel.h"
#include "ui/panels/group_view.h"
#include "ui/panels/seller_view.h"

using namespace sorvikan;
using ui::FloatingPanel;

namespace {

class PanelFollowTest : public ::testing::Test, public test::PanelFixture {
protected:
    // The main window with a detail page beside the list, as the browser pane gives it.
    void showWithDetailPage(bool detailFirst) {
        open();
        QTabWidget& tabs = m_window->tabs();
        tabs.addTab(new QWidget, QStringLiteral("detail"));
        if (detailFirst) tabs.setCurrentIndex(1);
        m_window->show();
        QApplication::processEvents();
    }
    FloatingPanel& group() { return m_panels->groupPanel(); }
    FloatingPanel& seller() { return m_panels->sellerPanel(); }
    void showTab(int tab) {
        m_window->tabs().setCurrentIndex(tab);
        QApplication::processEvents();
    }
};

// Rejects the auctions of one seller.
class RejectSeller : public core::ItemFilter {
public:
    bool excludes(const core::AucItem& item, const core::PersonList*) const override {
        return item.SellerId.key() == "spam";
    }
};

TEST_F(PanelFollowTest, GroupAndSellerCountsFollowAFilteredImport) {
    add("old", "", "bob");
    m_doc.sellers().findOrCreate("spam");
    open();
    m_doc.setTakeInFilter(std::make_unique<RejectSeller>());
    const std::vector<core::AucItem*> created = m_doc.AddAuctions({"n1", "n2", "n3"});
    ASSERT_EQ(created.size(), 3u);
    created[0]->SellerId.setKey("bob");
    created[1]->SellerId.setKey("spam");
    created[2]->SellerId.setKey("spam");
    for (core::AucItem* item : created) m_doc.applyTakeInVerdict(*item, false);
    QApplication::processEvents();
    EXPECT_EQ(m_panels->groupView().labelOf(std::nullopt), QStringLiteral("全てのグループ (2)"));
    EXPECT_EQ(m_panels->groupView().labelOf(std::string()), QStringLiteral("メイングループ (2)"));
    ui::SellerList& sellers = m_panels->sellerView().list(0);
    QStringList rows;
    for (int row = 0; row < sellers.topLevelItemCount(); ++row)
        rows << sellers.topLevelItem(row)->text(0);
    EXPECT_TRUE(rows.contains(QStringLiteral("bob(2)"))) << rows.join(u',').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("spam(0)"))) << rows.join(u',').toStdString();
}

TEST_F(PanelFollowTest, DetailPageHidesThePanelsAndTheListBringsBackThoseThatWereUp) {
    m_settings.setInt("VeltoPersonWindow", "Visible", 0);
    showWithDetailPage(false);
    ASSERT_TRUE(group().isVisible());
    ASSERT_FALSE(seller().isVisible());
    group().fold(false);

    showTab(1);
    EXPECT_FALSE(group().isVisible());
    EXPECT_FALSE(seller().isVisible());
    // Hidden for the page, not closed: the menu still shows the panel as on.
    EXPECT_TRUE(group().isPanelVisible());

    showTab(0);
    EXPECT_TRUE(group().isVisible());
    EXPECT_TRUE(group().isFolded());
    EXPECT_FALSE(seller().isVisible());

    // A panel called up on the detail page stays; one closed there stays closed.
    showTab(1);
    m_window->commands().trigger(ui::cmd::SellerWindow);
    EXPECT_TRUE(seller().isVisible());
    showTab(0);
    EXPECT_TRUE(seller().isVisible());
    EXPECT_TRUE(group().isVisible());
    showTab(1);
    group().closePanel();
    showTab(0);
    EXPECT_FALSE(group().isVisible());
    EXPECT_TRUE(seller().isVisible());
}

TEST_F(PanelFollowTest, PanelsWaitForTheListWhenTheDetailPageComesFirst) {
    showWithDetailPage(true);
    EXPECT_FALSE(group().isVisible());
    EXPECT_FALSE(seller().isVisible());
    // Restoring the minimised main window does not bring them up over the detail page.
    m_window->showMinimized();
    QApplication::processEvents();
    m_window->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(group().isVisible());
    showTab(0);
    EXPECT_TRUE(group().isVisible());
    EXPECT_TRUE(seller().isVisible());
}

// Runs a real box (not a queued answer) and reads the floating windows while it is up.
struct WhileModal {
    bool groupEnabled = true;
    bool sellerEnabled = true;
    bool logEnabled = true;
    bool seen = false;
};

WhileModal askAndLook(ui::Panels& panels, const std::function<void()>& ask) {
    WhileModal look;
    ui::MessageBox::setUnattended(false);
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        look.seen = box != nullptr;
        look.groupEnabled = panels.groupPanel().isEnabled();
        look.sellerEnabled = panels.sellerPanel().isEnabled();
        look.logEnabled = panels.logWindow().isEnabled();
        if (auto* message = qobject_cast<QMessageBox*>(box)) message->done(QMessageBox::Ok);
    });
    ask();
    ui::MessageBox::setUnattended(true);
    return look;
}

TEST_F(PanelFollowTest, FloatingWindowsAreDisabledWhileABoxIsUp) {
    showWithDetailPage(false);
    ui::Panels& panels = *m_panels;
    const WhileModal look =
        askAndLook(panels, [&] { ui::MessageBox::inform(m_window.get(), QStringLiteral("x")); });
    ASSERT_TRUE(look.seen);
    EXPECT_FALSE(look.groupEnabled);
    EXPECT_FALSE(look.sellerEnabled);
    EXPECT_FALSE(look.logEnabled);
    EXPECT_TRUE(group().isEnabled());
    EXPECT_TRUE(seller().isEnabled());
    EXPECT_TRUE(panels.logWindow().isEnabled());

    // A window that was disabled before stays disabled; a box inside a file dialog does not
    // give the windows back before the dialog has closed.
    seller().setEnabled(false);
    {
        const ui::MessageBox::ModalScope fileDialog;
        EXPECT_FALSE(group().isEnabled());
        askAndLook(panels, [&] { ui::MessageBox::inform(m_window.get(), QStringLiteral("y")); });
        EXPECT_FALSE(group().isEnabled());
    }
    EXPECT_TRUE(group().isEnabled());
    EXPECT_FALSE(seller().isEnabled());

    // Answers given by a test show nothing and disable nothing.
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    EXPECT_EQ(ui::MessageBox::ask(m_window.get(), QStringLiteral("z")), QMessageBox::Yes);
    EXPECT_TRUE(group().isEnabled());
}

TEST_F(PanelFollowTest, BoxesAfterThePanelsAreGoneTouchNothing) {
    showWithDetailPage(false);
    {
        // A box still up while the window goes, as when the program quits from a question.
        const ui::MessageBox::ModalScope upWhileClosing;
        m_window.reset();
    }
    // Boxes afterwards reach none of the panels' windows (under the sanitizers a touch of a
    // destroyed window fails here) and still answer.
    { const ui::MessageBox::ModalScope later; }
    ui::MessageBox::clearShown();
    EXPECT_EQ(ui::MessageBox::ask(nullptr, QStringLiteral("after"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
              QMessageBox::No);
    EXPECT_EQ(ui::MessageBox::shown(), QStringList{QStringLiteral("after")});
}

}  // namespace
