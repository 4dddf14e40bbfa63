/*
 * Tests the main window's command table, menus, header buttons and ListFileCommands on a window
 * from ListWindowFixture, whose document starts with the auctions a1 and b2. Menus are never
 * shown. open() emits aboutToShow, which is where entries are enabled, checked or dropped.
 * entries() then flattens what the user would see. Message boxes are answered ahead of time with
 * ui::MessageBox::setNextAnswer, and their texts are read back with shown(). The file tests write
 * into the fixture's path() folder and inject a file chooser, so no dialog blocks the test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <set>

#include "core/clock.h"
#include "core/key_file_secret_protector.h"
#include "core/list_owner.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "list_window_fixture.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace sorvikan;
namespace cmd = ui::cmd;

namespace {

// The entries of a menu as the user sees them: ids, "-" for separators, "[" sub-menu "]".
std::vector<std::string> entries(QMenu& menu) {
    // Recurses into sub-menus and records each plain entry by the command id stored in its data().
    // For example, a menu holding Open, a separator and a sub-menu with Save flattens to {Open's
    // id, "-", "[", Save's id, "]"}.
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            out.push_back("-");
        else if (a->menu()) {
            out.push_back("[");
            for (const std::string& e : entries(*a->menu())) out.push_back(e);
            out.push_back("]");
        } else
            out.push_back(std::to_string(a->data().toInt()));
    }
    return out;
}

void open(QMenu& menu) {
    // Emitting the signal by hand runs the menu's update code without opening a popup, which would
    // block the test.
    emit menu.aboutToShow();
}

class CommandsTest : public uitest::ListWindowFixture {};

// insert().second is false for an id already in the set, so a duplicated definition fails with its
// id. Each id must also map to an action.
TEST_F(CommandsTest, EveryCommandHasOneActionWithItsPrompt) {
    ui::CommandTable& table = m_window->commands();
    std::set<int> ids;
    for (const auto& def : ui::CommandTable::definitions()) {
        EXPECT_TRUE(ids.insert(def.id).second) << def.id;
        ASSERT_NE(table.action(def.id), nullptr);
    }
    EXPECT_EQ(table.action(cmd::Delete)->statusTip(),
              QStringLiteral("選択されているオークションを削除します。"));
    // Only the part before the line break is a prompt.
    EXPECT_EQ(table.action(cmd::Options)->statusTip(),
              QStringLiteral("表示オプションを指定します。"));
    // The accelerator and the status tip come from the same definitions as the action.
    EXPECT_EQ(table.action(cmd::BidNow)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_B));
    EXPECT_EQ(table.action(cmd::FileSave)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// An id that is defined but has no handler is still consumed: trigger returns true, one
// not-available message is shown, and the list and its modified flag stay untouched. An id with no
// definition at all, like 12345, returns false.
TEST_F(CommandsTest, CommandWithoutHandlerSaysSoAndDoesNothing) {
    ui::CommandTable& table = m_window->commands();
    ASSERT_FALSE(table.hasHandler(cmd::PiracyReport));
    EXPECT_TRUE(table.trigger(cmd::PiracyReport));
    EXPECT_EQ(ui::MessageBox::shown(), QStringList{QStringLiteral("この機能はまだ使えません。")});
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_FALSE(m_doc.isModified());
    EXPECT_FALSE(table.trigger(12345));
}

// For each top-level menu, after its update runs, internal commands must be absent, and no
// separator may lead, trail or follow another separator.
TEST_F(CommandsTest, MenusDropInternalEntriesAndDoubledSeparators) {
    for (QAction* top : m_window->menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        open(*menu);
        const std::vector<std::string> seen = entries(*menu);
        for (const int internal :
             {cmd::SellerInternal1, cmd::SellerInternal2, cmd::PurgeBlacklisted})
            EXPECT_EQ(std::count(seen.begin(), seen.end(), std::to_string(internal)), 0)
                << internal;
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(seen.front(), "-");
        EXPECT_NE(seen.back(), "-");
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_FALSE(seen[i] == "-" && seen[i - 1] == "-") << i;
    }
    // Opening again changes nothing.
    QMenu* edit = m_window->menuBar()->actions()[1]->menu();
    const auto before = entries(*edit);
    open(*edit);
    EXPECT_EQ(entries(*edit), before);
}

// Label0 + 2 is the entry for label 2. With nothing selected it is disabled but keeps its "&2. "
// text and icon. After a1 gets label 2, the next menu update enables it and checks it, and leaves
// label 1 unchecked.
TEST_F(CommandsTest, LabelEntriesFollowSelectionAndNames) {
    ui::CommandTable& table = m_window->commands();
    open(m_window->contextMenu());
    QAction* label2 = table.action(cmd::Label0 + 2);
    EXPECT_FALSE(label2->isEnabled());
    EXPECT_TRUE(label2->text().startsWith(QStringLiteral("&2. ")));
    EXPECT_FALSE(label2->icon().isNull());
    m_window->listView().selectRow(m_window->model().rowOf(m_doc.findAuction("a1")));
    table.trigger(cmd::Label0 + 2);
    EXPECT_EQ(m_doc.findAuction("a1")->Label, 2);
    open(m_window->contextMenu());
    EXPECT_TRUE(label2->isEnabled());
    EXPECT_TRUE(label2->isChecked());
    EXPECT_FALSE(table.action(cmd::Label0 + 1)->isChecked());
}

TEST_F(CommandsTest, HeaderButtonsRunTheirCommands) {
    QAbstractButton* remove = m_window->headerButton(cmd::Delete);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->toolTip().isEmpty());
    m_window->listView().selectRow(m_window->model().rowOf(m_doc.findAuction("b2")));
    // The delete command asks for confirmation, and Yes lets it remove b2.
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    remove->click();
    EXPECT_EQ(m_doc.findAuction("b2"), nullptr);
    EXPECT_EQ(m_doc.auctions().size(), 1u);
}

TEST_F(CommandsTest, SaveOpenAndNewKeepTheListSafe) {
    ui::ListFileCommands files(m_window->commands(), *m_window, m_context);
    // The chooser ignores its bool argument and returns whatever chosen holds at call time, so
    // reassigning chosen changes the next answer.
    QString chosen = path("list.qvl");
    files.setFileChooser([&chosen](bool) { return chosen; });
    m_doc.setModified(true);
    m_window->commands().trigger(cmd::FileSave);
    EXPECT_EQ(files.currentPath(), chosen);
    EXPECT_FALSE(m_doc.isModified());
    EXPECT_EQ(files.recentFiles(), QStringList{chosen});
    // The title starts with the file name once a file is current.
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("list.qvl - ")));

    // A damaged file is refused and the list on screen stays.
    QFile broken(path("broken.qvl"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a list");
    broken.close();
    // A file that does not parse is refused before anything is replaced: both auctions and the
    // current path survive.
    EXPECT_FALSE(files.open(path("broken.qvl")));
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_EQ(files.currentPath(), chosen);

    // New asks about unsaved changes; Cancel keeps everything.
    m_doc.setModified(true);
    // With unsaved changes, Cancel aborts New. No discards the changes without saving, which
    // empties the list and clears the current path.
    ui::MessageBox::setNextAnswer(QMessageBox::Cancel);
    m_window->commands().trigger(cmd::FileNew);
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    ui::MessageBox::setNextAnswer(QMessageBox::No);
    m_window->commands().trigger(cmd::FileNew);
    EXPECT_EQ(m_doc.auctions().size(), 0u);
    EXPECT_TRUE(files.currentPath().isEmpty());

    // The file saved at the start still holds a1 and b2, and loading it leaves the document
    // unmodified.
    EXPECT_TRUE(files.open(chosen));
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_FALSE(m_doc.isModified());
}

// After Save then Save As, the recent list is [other, mine]. Opening mine moves it to the front,
// giving [mine, other].
TEST_F(CommandsTest, TitleNamesTheProgramAndAnOpenedFileIsRecentAtOnce) {
    ui::ListFileCommands files(m_window->commands(), *m_window, m_context);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("!!クォルバ!!ソルビカン"));
    QString chosen = path("mine.qvl");
    files.setFileChooser([&chosen](bool) { return chosen; });
    m_window->commands().trigger(cmd::FileSave);
    chosen = path("other.qvl");
    m_window->commands().trigger(cmd::FileSaveAs);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("other.qvl - !!クォルバ!!ソルビカン"));

    ASSERT_TRUE(files.open(path("mine.qvl")));
    // The file menu as the user opens it, then its recent files.
    QMenu* fileMenu = nullptr;
    // The file menu is found as the one holding the AppExit action, not by its position.
    for (QAction* top : m_window->menuBar()->actions())
        if (top->menu() &&
            top->menu()->actions().contains(m_window->commands().action(cmd::AppExit)))
            fileMenu = top->menu();
    ASSERT_NE(fileMenu, nullptr);
    Q_EMIT fileMenu->aboutToShow();
    QAction* recent = m_window->commands().action(cmd::RecentFiles);
    EXPECT_TRUE(recent->isEnabled());
    ASSERT_NE(recent->menu(), nullptr);
    Q_EMIT recent->menu()->aboutToShow();
    const QList<QAction*> entries = recent->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->text().endsWith(QStringLiteral("mine.qvl")));
    EXPECT_TRUE(entries[1]->text().endsWith(QStringLiteral("other.qvl")));
}

// A list another process runs is neither opened nor saved over; the list this window has open
// is refused to other processes until it is closed.
TEST_F(CommandsTest, AListRunByAnotherProcessIsRefusedNamingIt) {
    ui::ListFileCommands files(m_window->commands(), *m_window, m_context);
    const QString mine = path("mine.qvl"), theirs = path("theirs.qvl");
    ASSERT_TRUE(files.saveTo(mine));
    ASSERT_TRUE(files.saveTo(theirs));
    ASSERT_TRUE(files.open(mine));
    // While this window has mine open, another claim on it is refused as owned by someone else.
    EXPECT_EQ(core::ListOwnership::claim(mine.toStdString(), "x").outcome,
              core::ListOwnership::Outcome::OwnedByOther);

    auto run = core::ListOwnership::claim(theirs.toStdString(), "sorvikan-cli run");
    ASSERT_EQ(run.outcome, core::ListOwnership::Outcome::Owned);
    // A second, independent claim takes theirs, as another process would.
    run.ownership->loaded();
    m_doc.setModified(true);
    ui::MessageBox::clearShown();
    EXPECT_FALSE(files.saveTo(theirs));
    EXPECT_FALSE(files.open(theirs));
    ASSERT_EQ(ui::MessageBox::shown().size(), 2);
    // Both the refused save and the refused open show a message. The first one names the claiming
    // owner's string followed by its pid.
    EXPECT_TRUE(ui::MessageBox::shown()[0].contains(QStringLiteral("sorvikan-cli run (pid ")));
    EXPECT_EQ(files.currentPath(), mine);
    // The refused save neither switches the current file nor clears the modified flag.
    EXPECT_TRUE(m_doc.isModified());

    m_doc.setModified(false);
    // The flag is cleared first so New asks nothing. Closing the list through New releases mine,
    // so a fresh claim on it succeeds.
    m_window->commands().trigger(cmd::FileNew);
    EXPECT_EQ(core::ListOwnership::claim(mine.toStdString(), "x").outcome,
              core::ListOwnership::Outcome::Owned);
}

TEST_F(CommandsTest, CloseGuardKeepsWindowOpenOnCancel) {
    ui::ListFileCommands files(m_window->commands(), *m_window, m_context);
    // Every close consults mayDiscard, which asks about unsaved changes.
    m_window->setCloseGuard([&files] { return files.mayDiscard(); });
    m_window->show();
    m_doc.setModified(true);
    ui::MessageBox::setNextAnswer(QMessageBox::Cancel);
    // Cancel makes close() return false and the window stays visible. No discards the changes and
    // lets it close.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    ui::MessageBox::setNextAnswer(QMessageBox::No);
    EXPECT_TRUE(m_window->close());
}

}  // namespace

namespace {

TEST_F(CommandsTest, OpenPagesCompletesTheStoredAddressAndRefusesOtherSchemes) {
    // a1's stored address is a base that the auction id is appended to. b2's uses the file scheme
    // and must not be opened.
    m_doc.findAuction("a1")->PageUrl = "http://page.auctions.example/jp/auction/";
    m_doc.findAuction("b2")->PageUrl = "file:///etc/";
    QStringList opened;
    m_window->setPageOpener([&opened](const QUrl& url) { opened.append(url.toString()); });
    m_window->listView().selectAll();
    m_window->commands().trigger(cmd::OpenPages);
    // Only a1's completed address reaches the opener; b2 is skipped.
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://page.auctions.example/jp/auction/a1")});
}

}  // namespace
