// The watch list commands against the stand-in site: reading the signed-in user's watch list
// into the document, and registering the selected auctions with the batch report at the end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include "core/cp932.h"
#include "import_support.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/message_box.h"

using namespace sorvikan;
using importtest::importAuctionId;
using importtest::waitUntil;

namespace {

// The catalogue plus the one account the tests sign in as.
sim::SiteData withAccount() {
    sim::SiteData data = importtest::importCatalogue();
    data.users["taro"] = sim::User{"taro", "tar0-pass"};
    return data;
}

// Each test gets its own site and window through SiteWindow. The document holds taro's credentials
// but is not signed in, so the first import meets the site's signed-out answer.
class ImportWatchTest : public ::testing::Test, public importtest::SiteWindow {
protected:
    ImportWatchTest() : SiteWindow(withAccount()) {
        ui::MessageBox::clearShown();
        m_doc.restoreAccount("taro", "tar0-pass");
    }
    ~ImportWatchTest() override { ui::DialogRunner::clearActions(); }

    // Returns true only if the sign-in left the LoggingIn phase as LoggedIn; it returns false on a
    // failed sign-in or on the wait's time limit.
    bool signIn() {
        m_doc.EnsureLogin(true);
        return waitUntil([this] { return m_doc.loginState() != core::LoginPhase::LoggingIn; }) &&
               m_doc.loginState() == core::LoginPhase::LoggedIn;
    }
    // This writes straight into the site's state under access(), replacing taro's whole list.
    void setWatchList(std::vector<std::string> ids) {
        m_site.server().state().access(
            [&](sim::SiteData& data) { data.watchLists["taro"] = std::move(ids); });
    }
    std::vector<std::string> watchList() {
        std::vector<std::string> ids;
        m_site.server().state().access([&](sim::SiteData& data) { ids = data.watchLists["taro"]; });
        return ids;
    }
    // The model is rebuilt first, so rowOf finds auctions that were inserted straight into the
    // document after the window was built.
    void select(std::initializer_list<int> numbers) {
        m_window->model().rebuild();
        auto& selection = *m_window->listView().selectionModel();
        selection.clearSelection();
        for (int i : numbers)
            selection.select(m_window->model().index(
                                 m_window->model().rowOf(m_doc.findAuction(importAuctionId(i))), 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Three stages: signed out, the import shows one error and re-enables the window; signed in with
// an empty list, it shows the "none" message; with x003, x005 and x007 watched and x005 already in
// the list, only the missing two are added.
TEST_F(ImportWatchTest, ImportTakesTheWatchedAuctionsNotYetInTheList) {
    ASSERT_TRUE(m_site.started());
    // Not signed in: the site answers with another page, reported with its error text.
    m_window->commands().trigger(ui::cmd::WatchImport);
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(ui::MessageBox::shown()[0],
              QStringLiteral("ウォッチリスト取得中にエラーが発生しました。\n\nエラーの詳細：\n"
                             "サーバーからのレスポンスが不正です"));
    EXPECT_TRUE(m_window->isEnabled());

    ASSERT_TRUE(signIn()) << core::cp932::toUtf8(m_doc.loginMessage());
    ui::MessageBox::clearShown();
    m_window->commands().trigger(ui::cmd::WatchImport);
    EXPECT_EQ(ui::MessageBox::shown().value(0),
              QStringLiteral("ウォッチリストに登録しているオークションはありません。"));

    ui::MessageBox::clearShown();
    m_doc.AddAuction(importAuctionId(5));
    setWatchList({importAuctionId(3), importAuctionId(5), importAuctionId(7)});
    m_window->commands().trigger(ui::cmd::WatchImport);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    for (int i : {3, 5, 7}) EXPECT_NE(m_doc.findAuction(importAuctionId(i)), nullptr) << i;
    // The count is 3: x005 was already present, and x003 and x007 were added; x005 is not added
    // twice.
    EXPECT_EQ(m_doc.auctions().size(), 3u);
    ASSERT_TRUE(waitUntil([this] { return m_jobs.activeJobs() == 0; }));
    EXPECT_EQ(m_doc.findAuction(importAuctionId(7))->AucItemValue, core::JobStatus::Done);
}

TEST_F(ImportWatchTest, CancelledImportChangesNothing) {
    ASSERT_TRUE(m_site.started());
    ASSERT_TRUE(signIn());
    setWatchList({importAuctionId(3)});
    // Each watch list request is held for 3000 ms, so the import is still waiting when the cancel
    // arrives.
    m_site.server().faults().add(
        sim::FaultRule{"/jp/show/mystatus", "", sim::FaultKind::Delay, 3000, -1});
    // The user presses "キャンセル" as soon as the window lets events through.
    bool cancelled = false;
    // A zero timer fires only once events run, which happens inside the command's progress window.
    // It cancels the first visible ProgressWindow it finds.
    QTimer::singleShot(0, [&cancelled] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<ui::ProgressWindow*>(top);
                progress && progress->isVisible()) {
                progress->cancel();
                cancelled = true;
            }
    });
    m_window->commands().trigger(ui::cmd::WatchImport);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    // The cancelled import added nothing, not even the one watched auction.
    EXPECT_EQ(m_doc.findAuction(importAuctionId(3)), nullptr);
}

// The command signs in by itself and registers x001 and x002 in that order, with one report
// window. A second registration of x002 gets the site's "already registered" text in the report.
TEST_F(ImportWatchTest, RegistrationSignsInFirstAndReportsEachAuction) {
    ASSERT_TRUE(m_site.started());
    for (int i : {1, 2})
        m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(importAuctionId(i), 0, "t")));
    QStringList reports;
    // Each report window needs its own queued action, so this is armed again before every trigger.
    const auto takeReport = [&] {
        ui::DialogRunner::setNextAction([&](QDialog& window) {
            reports.push_back(dynamic_cast<ui::DlgHtmlResult&>(window).shownText());
        });
    };
    takeReport();

    select({1, 2});
    m_window->commands().trigger(ui::cmd::WatchRegister);
    EXPECT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);
    EXPECT_EQ(watchList(), (std::vector<std::string>{importAuctionId(1), importAuctionId(2)}));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("ウォッチリストに登録されました")));

    // A second time the site says so for the auction.
    select({2});
    takeReport();
    m_window->commands().trigger(ui::cmd::WatchRegister);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[1].contains(QStringLiteral("既にウォッチリストに登録済みです")));
    EXPECT_TRUE(m_window->isEnabled());
}

}  // namespace
