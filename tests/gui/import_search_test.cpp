// The search inside the list: the dialog's refusal and what it stores, and the command marking
// the hits among the selected auctions.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <memory>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/dialogs/history_combo_box.h"
#include "ui/imports/dlg_search_inside.h"
#include "ui/imports/import_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace sorvikan;
using ui::DlgSearchInside;

namespace {

// Fixture over four auctions ending an hour from now, with titles converted to cp932. With the
// keyword "カメラ", a1 ("デジタルカメラ") and c3 ("カメラバッグ") match, while b2 ("デジカメ") and d4 ("三脚") do not;
// the search tests below rely on that split.
class ImportSearchTest : public ::testing::Test {
protected:
    // The fake clock starts at the real current time, and each end time is std::time plus 3600
    // seconds, so the window's clock and the auctions' end times start from the same present.
    ImportSearchTest()
        : m_clock(std::make_shared<core::FakeClock>(std::chrono::system_clock::now())) {
        const std::pair<const char*, const char*> auctions[] = {
            {"a1", "デジタルカメラ"}, {"b2", "デジカメ"}, {"c3", "カメラバッグ"}, {"d4", "三脚"}};
        for (const auto& [id, title] : auctions) {
            auto item = m_doc.createAuction(core::AucItemCreation(id));
            item->Title = core::cp932::fromUtf8(title);
            item->EndTime = core::OleDate::fromTimeT(std::time(nullptr) + 3600);
            m_doc.insertAuction(std::move(item));
        }
        // Each test counts the messages it causes by the size of MessageBox::shown(), so the
        // record must start empty.
        ui::MessageBox::clearShown();
    }
    // Drops any dialog action a test queued but never used, so it cannot answer a dialog in a
    // later test.
    ~ImportSearchTest() override { ui::DialogRunner::clearActions(); }

    // The window is built only here, so a test can put settings in place first (as the progress
    // position test does) and have them read when the window is built.
    void open() {
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        ui::installImportCommands(m_window->commands(), *m_window, m_context);
    }
    // Each id is mapped to its row through rowOf(findAuction(id)), and the whole row is added to
    // the selection; the earlier selection is cleared first.
    void select(std::initializer_list<const char*> ids) {
        QItemSelectionModel& selection = *m_window->listView().selectionModel();
        selection.clearSelection();
        for (const char* id : ids)
            selection.select(
                m_window->model().index(m_window->model().rowOf(m_doc.findAuction(id)), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The next search dialog is answered with these keywords and target.
    static void answer(QString include, QString exclude, bool titleOnly) {
        // The parameters are captured by value because the action runs later, when the command
        // shows its dialog. The dynamic_cast to a reference throws std::bad_cast if that dialog is
        // not a DlgSearchInside.
        ui::DialogRunner::setNextAction([=](QDialog& shown) {
            auto& dialog = dynamic_cast<DlgSearchInside&>(shown);
            dialog.includeBox().setText(include);
            dialog.excludeBox().setText(exclude);
            (titleOnly ? dialog.titleOnlyButton() : dialog.wholePageButton()).setChecked(true);
            dialog.accept();
        });
    }
    // The id must exist in the document, since the pointer findAuction returns is used without a
    // check.
    bool hit(const char* id) { return m_doc.findAuction(id)->HitFlag; }

    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    // The fourth and eighth slots, which SiteWindow fills with its jobs and dispatcher, are null
    // here; no site is involved in these tests.
    ui::AppContext m_context{m_doc,   m_settings, m_clock, nullptr, {},
                             nullptr, nullptr,    nullptr, nullptr, {}};
    std::unique_ptr<ui::MainWindow> m_window;
};

// An empty include box and an empty exclude box are refused: accept() leaves the result not
// Accepted, shows exactly one message, and writes no history (NumItems stays at the -1 default,
// meaning the key is absent).
TEST_F(ImportSearchTest, BothBoxesEmptyIsRefusedAndTheDialogStays) {
    DlgSearchInside dialog(m_settings);
    dialog.includeBox().setText({});
    dialog.excludeBox().setText({});
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(ui::MessageBox::shown()[0],
              QStringLiteral("少なくともひとつ、キーワードを指定してください。"));
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/IncKeywords/HistoryComboBox", "NumItems", -1), -1);

    // An exclude text alone is enough.
    dialog.excludeBox().setText(QStringLiteral("ジャンク"));
    // With only the exclude text set, the same dialog now closes as Accepted, and each box's
    // history gets one entry.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/ExcKeywords/HistoryComboBox", "NumItems", -1), 1);
    // The empty include text went into its history too.
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/IncKeywords/HistoryComboBox", "NumItems", -1), 1);
}

// The first dialog starts with "titles only" checked and is cancelled. The second dialog is
// accepted with "なす | にんじん  野菜" and whole page. The third dialog shows the stored filter in its
// normalized form, while its history keeps the text exactly as it was typed.
TEST_F(ImportSearchTest, CancelStoresTheFilterAsLoadedAndOkShowsItNextTime) {
    {
        DlgSearchInside dialog(m_settings);
        EXPECT_TRUE(dialog.titleOnlyButton().isChecked());
        dialog.includeBox().setText(QStringLiteral("なす"));
        dialog.reject();
    }
    // Nothing was committed, yet the filter went to its section: titles only, no keywords.
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/Filter", "TitleOnly", -1), 1);
    // Zero keywords are written: the typed "なす" was not committed, because the dialog was
    // rejected.
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/Filter/IncKeyword", "NumKeywords", -1), 0);
    {
        DlgSearchInside dialog(m_settings);
        EXPECT_EQ(dialog.includeBox().text(), QString());
        // The "|" becomes "or" and the double space becomes one, as the check on the third dialog
        // shows.
        dialog.includeBox().setText(QStringLiteral("なす | にんじん  野菜"));
        dialog.wholePageButton().setChecked(true);
        dialog.accept();
    }
    DlgSearchInside again(m_settings);
    EXPECT_EQ(again.includeBox().text(), QStringLiteral("なす or にんじん 野菜"));
    EXPECT_TRUE(again.wholePageButton().isChecked());
    ASSERT_EQ(again.includeBox().count(), 1);
    EXPECT_EQ(again.includeBox().itemText(0), QStringLiteral("なす | にんじん  野菜"));
    // Clearing the histories empties the box and also writes NumItems 0, instead of removing the
    // key.
    again.clearHistories();
    EXPECT_EQ(again.includeBox().count(), 0);
    EXPECT_EQ(m_settings.getInt("DlgSearchInside/IncKeywords/HistoryComboBox", "NumItems", -1), 0);
}

// When only one row is selected, the search covers all four auctions. Afterwards all four are
// selected, and the window is enabled again once the progress is done.
TEST_F(ImportSearchTest, OneSelectedRowSearchesTheWholeList) {
    open();
    select({"b2"});
    answer(QStringLiteral("カメラ"), {}, true);
    ASSERT_TRUE(m_window->commands().trigger(ui::cmd::Search));
    EXPECT_TRUE(hit("a1"));
    EXPECT_FALSE(hit("b2"));
    EXPECT_TRUE(hit("c3"));
    EXPECT_FALSE(hit("d4"));
    EXPECT_EQ(m_window->selectedAuctions().size(), 4u);
    EXPECT_TRUE(m_window->isEnabled());
}

// The position is stored before the window is built. After one search it still reads 40 and 30, so
// the progress window gives back the same place it was given.
TEST_F(ImportSearchTest, ProgressWindowKeepsItsPosition) {
    m_settings.setInt("ProgressDlg", "PosLeft", 40);
    m_settings.setInt("ProgressDlg", "PosTop", 30);
    open();
    answer(QStringLiteral("カメラ"), {}, true);
    m_window->commands().trigger(ui::cmd::Search);
    EXPECT_EQ(m_settings.getInt("ProgressDlg", "PosLeft", -1), 40);
    EXPECT_EQ(m_settings.getInt("ProgressDlg", "PosTop", -1), 30);
}

// a1 is marked as a hit beforehand and left unselected, so the test can show that the search
// leaves unselected auctions alone.
TEST_F(ImportSearchTest, SearchCoversTheSelectionOnlyAndCancelChangesNothing) {
    m_doc.findAuction("a1")->HitFlag = true;
    open();
    select({"b2", "c3", "d4"});
    // Exclude alone: every selected auction that does not match becomes a hit.
    answer({}, QStringLiteral("カメラ"), true);
    m_window->commands().trigger(ui::cmd::Search);
    EXPECT_TRUE(hit("a1"));  // not selected: kept
    EXPECT_TRUE(hit("b2"));
    EXPECT_FALSE(hit("c3"));
    EXPECT_TRUE(hit("d4"));

    // A cancelled dialog applies nothing: the keyword "三脚" would have changed the flags if the
    // search had run.
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& dialog = dynamic_cast<DlgSearchInside&>(shown);
        dialog.includeBox().setText(QStringLiteral("三脚"));
        dialog.reject();
    });
    m_window->commands().trigger(ui::cmd::Search);
    EXPECT_TRUE(hit("b2"));
    EXPECT_FALSE(hit("c3"));
}

}  // namespace
