/*
 * Builds one QAction for each entry of a fixed definition table, and routes every firing of an
 * action through run(). run() looks up the handler that setHandler stored for that id. Actions,
 * handlers and update functions sit in three maps keyed by command id. The constructor fills the
 * action map once; handlers and update functions arrive later, one command at a time. A command
 * without a handler answers with a "not available yet" message. Update functions set an action's
 * state on demand, through updateAll() or just before trigger() fires it. fill() and tidyMenu
 * shape popups out of these same actions, so one action can appear in several menus.
 */
#include "ui/command_table.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "core/text_table.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

// A function-local static, built on the first call and shared by every CommandTable. Its order is
// the order in which the constructor creates the actions. Texts are UTF-8, and "&" marks the
// mnemonic letter.
const std::vector<CommandTable::Definition>& CommandTable::definitions() {
    static const std::vector<Definition> table = {
        {cmd::FileNew, "新規作成(&N)", "Ctrl+N"},
        {cmd::FileOpen, "開く(&O)...", "Ctrl+O"},
        {cmd::FileSave, "上書き保存(&S)", "Ctrl+S"},
        {cmd::FileSaveAs, "名前を付けて保存(&A)...", nullptr},
        {cmd::RecentFiles, "最近使ったﾌｧｲﾙ", nullptr},
        {cmd::AppExit, "アプリケーションの終了(&X)", nullptr},
        {cmd::Refresh, "最新情報に更新(&R)", nullptr},
        {cmd::RefreshPictures, "画像を最新状態に更新(&R)", nullptr},
        {cmd::StopAll, "全ての通信を中止(X)", nullptr},
        {cmd::Delete, "一覧から削除(&D)", "Del"},
        {cmd::AddAuctions, "追加(&A)...", nullptr},
        {cmd::WatchRegister, "ウォッチリストへ登録(&W)...", nullptr},
        {cmd::WatchImport, "ウオッチリストを取得(&Y)...", nullptr},
        {cmd::PurgeBlacklisted, "ブラックリスト入りの商品を全て削除(&L)", nullptr},
        {cmd::Comment, "商品にコメントを付ける(&C)...", nullptr},
        {cmd::Search, "メインウィンドウ内を検索(&S)...", "Ctrl+F"},
        {cmd::SevenLines, "1オークション&7行で表示", nullptr},
        {cmd::FiveLines, "1オークション&5行で表示", nullptr},
        {cmd::TwoLines, "1オークション&2行で表示", nullptr},
        {cmd::OneLine, "1オークション&1行で表示", nullptr},
        {cmd::ShowList, "オークション一覧を表示(&L)", nullptr},
        {cmd::ShowDetail, "オークション内容画面を表示(&D)", nullptr},
        {cmd::GroupWindow, "グループ一覧ウィンドウ(&G)", nullptr},
        {cmd::SellerWindow, "出品者一覧ウィンドウ(&P)", nullptr},
        {cmd::StatusWindow, "処理状況ウィンドウ(&W)", nullptr},
        {cmd::StatusBar, "ステータスバー(&S)", nullptr},
        {cmd::FitColumns, "カラムの幅を最適にする(&B)", nullptr},
        {cmd::ResetColumnOrder, "表示順を初期状態に戻す(&R)", nullptr},
        {cmd::Options, "オプション(&O)...", nullptr},
        {cmd::Gestures, "マウスジェスチャ(&M)...", nullptr},
        {cmd::Reserve, "入札予約(&B)...", nullptr},
        {cmd::ReserveMany, "まとめて入札予約する(M)...", nullptr},
        {cmd::CancelReservation, "予約取り消し(&C)", nullptr},
        {cmd::BidNow, "今入札する(&N)...", "Ctrl+Alt+Shift+B"},
        {cmd::BidTest, "入札テスト(&T)", nullptr},
        {cmd::OpenPages, "選択商品をIEで開く(&I)", nullptr},
        {cmd::CompositePage, "複数オークションを１画面にまとめて開く(&M)", nullptr},
        {cmd::ReplacePicture, "好きな画像に差し替え(&I)...", nullptr},
        {cmd::Label0, "&0. （なし）", nullptr},
        {cmd::Label1, "&1. ラベル１", nullptr},
        {cmd::Label2, "&2. ラベル２", nullptr},
        {cmd::Label3, "&3. ラベル３", nullptr},
        {cmd::Label4, "&4. ラベル４", nullptr},
        {cmd::Label5, "&5. ラベル５", nullptr},
        {cmd::EditLabels, "ラベルの編集(&E)...", nullptr},
        {cmd::OpenSellerRating, "IEで出品者評価ページを開く(&T)", nullptr},
        {cmd::OpenSellerListing, "IEで出品一覧を開く(&S)", nullptr},
        {cmd::ImportSeller, "出品商品を全て取り込む(&G)...", nullptr},
        {cmd::Favourite, "お気に入りに入れる(&W)", nullptr},
        {cmd::Blacklist, "ブラックリストに入れる(&B)", nullptr},
        {cmd::PiracyReport, "海賊版違反申告(&P)...", nullptr},
        {cmd::ViolationForm, "違反報告フォーム(&V)...", nullptr},
        {cmd::BidHistory, "詳細な入札履歴(&H)...", nullptr},
        {cmd::BidderAnalysis, "入札者分析(&W)...", nullptr},
        {cmd::DebugLog, "デバッグ用ログファイル(&L)", nullptr},
        {cmd::Help, "ヘルプ(&H)", nullptr},
        {cmd::About, "バージョン情報(&A)...", nullptr},
        {cmd::VersionCheck, "最新バージョン有無のチェック(V)...", nullptr},
        {cmd::OpenBidLogFolder, "入札記録のフォルダを開く(&L)", nullptr},
        {cmd::Login, "ログイン", nullptr},
        {cmd::EditAccount, "ID設定", nullptr},
        {cmd::LoginStatus, "ログイン状況", nullptr},
        {cmd::SyncClock, "時刻合わせ", nullptr},
        {cmd::DebugEditItem, "デバッグ用項目編集", "Ctrl+Alt+Shift+D"},
        {cmd::NextPane, "次のペイン", "F6"},
        {cmd::PrevPane, "前のペイン", "Shift+F6"},
        // The seller view's own entries, which never show in the main window's menus.
        {cmd::SellerInternal1, "xxx", nullptr},
        {cmd::SellerInternal2, "xxx", nullptr},
    };
    return table;
}

// Both the table and its actions are children of owner, so they are destroyed with the window.
CommandTable::CommandTable(QWidget* owner) : QObject(owner), m_owner(owner) {
    for (const Definition& def : definitions()) {
        auto* action = new QAction(QString::fromUtf8(def.text), owner);
        // Only actions that have a shortcut are added to owner. Their keys then work anywhere in
        // the window, even while the action sits in no open menu.
        if (def.shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(def.shortcut)));
            owner->addAction(action);
        }
        action->setStatusTip(promptText(def.id));
        // The id is kept in the action's data so that tidyMenu can read it back and recognise
        // internal entries.
        action->setData(def.id);
        // The lambda copies the id. A menu click therefore goes through run() as well, including
        // its batch check.
        connect(action, &QAction::triggered, this, [this, id = def.id] { run(id); });
        // If the table held the same id twice, the later action would replace the earlier one
        // here.
        m_actions[def.id] = action;
    }
}

QAction* CommandTable::action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// An id with no action is ignored, so nothing runs for it. Passing an empty update erases any
// earlier update, so a stale one stops running.
void CommandTable::setHandler(int id, Run run, Update update) {
    if (!action(id)) return;
    m_run[id] = std::move(run);
    if (update)
        m_update[id] = std::move(update);
    else
        m_update.erase(id);
}

bool CommandTable::hasHandler(int id) const {
    // This counts the map entry only. A handler stored as an empty function still counts here, yet
    // run() treats it as missing and shows the message.
    return m_run.count(id) != 0;
}

bool CommandTable::trigger(int id) {
    QAction* a = action(id);
    if (!a) return false;
    // The update runs first, so the enabled and checked state reflects the present moment before
    // the command is judged.
    if (const auto it = m_update.find(id); it != m_update.end()) it->second(*a);
    // A disabled command returns true without running: true means the id is known, not that
    // anything ran.
    if (!a->isEnabled()) return true;
    // run() bypasses QAction::trigger(), which would toggle a checkable action by itself, so the
    // toggle happens here by hand.
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    run(id);
    return true;
}

void CommandTable::run(int id) {
    // A modal batch runs in a local loop under its progress window: no command starts beside
    // it, whatever reaches the table meanwhile (a posted command, a shortcut of another window).
    if (ProgressWindow::batchRunning()) {
        // The command is dropped, not queued: nothing retries it once the batch ends.
        QApplication::beep();
        return;
    }
    const auto it = m_run.find(id);
    // A missing entry and an empty function get the same answer.
    if (it == m_run.end() || !it->second) {
        MessageBox::inform(m_owner, uiText(core::TextId::NotAvailableYet));
        return;
    }
    it->second();
}

void CommandTable::updateAll() {
    // Only commands that have an update function are refreshed. The others keep whatever state
    // they were last given.
    for (auto& [id, update] : m_update) {
        if (QAction* a = action(id)) update(*a);
    }
}

void CommandTable::fill(QMenu& menu, const std::vector<int>& ids) const {
    // Ids missing from the table are skipped silently. The same action can be added to several
    // menus.
    for (int id : ids) {
        if (id == 0)
            menu.addSeparator();
        else if (QAction* a = action(id))
            menu.addAction(a);
    }
}

bool CommandTable::isInternal(int id) {
    return id == cmd::SellerInternal1 || id == cmd::SellerInternal2 || id == cmd::PurgeBlacklisted;
}

void CommandTable::tidyMenu(QMenu& menu) {
    // menu.actions() returns a copy of the list, so removing entries does not disturb the loop.
    // Sub-menus are tidied first, so one left empty by that pass goes as well.
    for (QAction* entry : menu.actions()) {
        if (QMenu* sub = entry->menu()) {
            tidyMenu(*sub);
            if (sub->actions().isEmpty()) menu.removeAction(entry);
        } else if (!entry->isSeparator() && entry->data().isValid() &&
                   isInternal(entry->data().toInt())) {
            menu.removeAction(entry);
        }
    }
    // For example, [sep, A, sep, sep, B, sep] loses its first separator and the one after the
    // other separator, leaving [A, sep, B, sep]. The trailing separator is removed below.
    bool previousWasSeparator = true;  // a separator at the start goes too
    for (QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            if (previousWasSeparator) menu.removeAction(entry);
            previousWasSeparator = true;
        } else {
            previousWasSeparator = false;
        }
    }
    // The list is read again because the pass above has changed it.
    const QList<QAction*> left = menu.actions();
    if (!left.isEmpty() && left.last()->isSeparator()) menu.removeAction(left.last());
}

// The text is cut at the first line break: "line one\nline two" gives "line one". A text with no
// break is returned whole.
QString CommandTable::promptText(int id) {
    const QString text = fromEngine(core::commandPrompt(id));
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    return lineBreak < 0 ? text : text.left(lineBreak);
}

}  // namespace sorvikan::ui
