/*
 * Drives the comment dialog through the main window's Comment command against the fixture's
 * document, then checks what reached the selected items. The dialog runs in one of two modes: with
 * several auctions selected it shows a placeholder, and untouched placeholder text keeps each
 * item's own comment; with one auction it starts from that item's comment and break flag. The
 * break box is applied to every selected item. Cancel leaves the document unmodified, an empty
 * selection opens no dialog, and an item deleted while the dialog is open is skipped when the
 * dialog writes back.
 */
#include <QCheckBox>
#include <QLineEdit>

#include "dialog_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/dialogs/dlg_edit_comment.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::DlgEditComment;

namespace {

class DialogComment : public dialogtest::DialogCommandTest {};

TEST_F(DialogComment, DifferentCommentsStayWhenTheTextIsLeftAlone) {
    item("a1").Comment = "a";
    item("b2").Comment = "b";
    select({"a1", "b2"});
    recordRedraws();
    // run opens the dialog through the command and hands it to the lambda, so the checks run while
    // the dialog is live.
    run<DlgEditComment>(ui::cmd::Comment, [](DlgEditComment& dialog) {
        EXPECT_TRUE(dialog.severalMode());
        EXPECT_EQ(dialog.commentField().text(), QStringLiteral("(複数編集中)"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("コメント"));
        dialog.breakBox().setChecked(true);
        dialog.accept();
    });
    // The placeholder was left alone, so each item keeps its own comment while the checked box
    // still reaches both.
    EXPECT_EQ(item("a1").Comment, "a");
    EXPECT_EQ(item("b2").Comment, "b");
    EXPECT_EQ(item("a1").CommentBreak, 1);
    EXPECT_EQ(item("b2").CommentBreak, 1);
    // c3 was not selected, so its break flag must stay 0; only the selected rows are redrawn.
    EXPECT_EQ(item("c3").CommentBreak, 0);
    EXPECT_TRUE(m_doc.isModified());
    EXPECT_EQ(m_redrawn, (std::vector<std::string>{"a1", "b2"}));
}

TEST_F(DialogComment, ATypedCommentGoesToEverySelectedAuction) {
    item("a1").Comment = "a";
    item("b2").Comment = "b";
    select({"a1", "b2"});
    run<DlgEditComment>(ui::cmd::Comment, [](DlgEditComment& dialog) {
        dialog.commentField().setText(QStringLiteral("送料込み"));
        dialog.accept();
    });
    EXPECT_EQ(ui::fromEngine(item("a1").Comment), QStringLiteral("送料込み"));
    EXPECT_EQ(ui::fromEngine(item("b2").Comment), QStringLiteral("送料込み"));
    // The break box was never touched here, so the flag keeps its starting value of 0.
    EXPECT_EQ(item("a1").CommentBreak, 0);
}

TEST_F(DialogComment, OneAuctionStartsFromItsOwnValuesAndCancelChangesNothing) {
    item("b2").Comment = ui::toEngine(QStringLiteral("要確認"));
    item("b2").CommentBreak = 1;
    select({"b2"});
    run<DlgEditComment>(ui::cmd::Comment, [](DlgEditComment& dialog) {
        EXPECT_FALSE(dialog.severalMode());
        EXPECT_EQ(dialog.commentField().text(), QStringLiteral("要確認"));
        EXPECT_TRUE(dialog.breakBox().isChecked());
        dialog.commentField().setText(QStringLiteral("x"));
        dialog.reject();
    });
    EXPECT_EQ(ui::fromEngine(item("b2").Comment), QStringLiteral("要確認"));
    // Rejecting discards the typed "x" and also leaves the modified flag clear.
    EXPECT_FALSE(m_doc.isModified());
}

TEST_F(DialogComment, WithoutSelectionNoDialogOpens) {
    select({});
    m_window->commands().trigger(ui::cmd::Comment);
    // Neither a dialog nor a message box appears: an empty selection is passed over silently.
    EXPECT_TRUE(ui::DialogRunner::opened().isEmpty());
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(DialogComment, AnAuctionRemovedWhileTheDialogIsOpenIsSkipped) {
    select({"a1", "b2"});
    run<DlgEditComment>(ui::cmd::Comment, [this](DlgEditComment& dialog) {
        // Deleting a1 while the dialog is open tests that accepting writes only to items still in
        // the document.
        m_doc.DeleteAuctions({m_doc.findAuction("a1")});
        dialog.commentField().setText(QStringLiteral("残り"));
        dialog.accept();
    });
    EXPECT_EQ(m_doc.findAuction("a1"), nullptr);
    EXPECT_EQ(ui::fromEngine(item("b2").Comment), QStringLiteral("残り"));
}

}  // namespace
