/*
 * Tests the bid window's account handling: the login command with no credentials, the login-status
 * command, and the account dialog's field checks, saving and cancelling. DialogRunner plays the
 * user of each modal dialog. setNextAction scripts the next dialog, and opened() lists the names
 * of the dialogs shown, while MessageBox::shown() lists the message texts. Jobs talk to a closed
 * loopback port, so any login that starts ends as failed.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "bid_window_fixture.h"
#include "ui/bidding/account_dialogs.h"
#include "ui/command_ids.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::DialogRunner;
using ui::MessageBox;

namespace {

// The reason shown when a login is asked for with no ID or password stored.
const QString kNoAccount = QStringLiteral("Yahoo! JAPAN ID とパスワードが指定されていません。");

class BidAccountTest : public guitest::BidWindowFixture {
protected:
    // Plays the user of the next login-failure window: remembers its reason and closes it.
    void captureLoginFailure() {
        // The cast holds only if the next dialog to open is a DlgLoginFailed.
        DialogRunner::setNextAction([this](QDialog& dialog) {
            m_reason = static_cast<ui::DlgLoginFailed&>(dialog).reasonText();
            dialog.accept();
        });
    }
    QString m_reason;
};

TEST_F(BidAccountTest, LoginWithoutPasswordShowsTheReason) {
    // An empty password counts as no account, so the login stops before any job starts.
    m_doc.restoreAccount("buyer", {});
    open(true);
    EXPECT_EQ(m_window->userIdText(), QStringLiteral("(未設定)"));
    EXPECT_EQ(m_window->loginStatusText(), QStringLiteral("未ログイン"));
    captureLoginFailure();
    trigger(ui::cmd::Login);
    EXPECT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgLoginFailed")});
    EXPECT_EQ(m_reason, kNoAccount);
    EXPECT_EQ(m_doc.loginState(), core::LoginPhase::LoggedOut);
    EXPECT_EQ(m_jobs->activeJobs(), 0u);
}

TEST_F(BidAccountTest, LoginStatusButtonExplainsOnlyAFailure) {
    open(true);
    struct Case {
        core::LoginPhase state;
        bool shown;
    };
    // LoggedOut and Failed have a reason to explain; LoggingIn and LoggedIn open nothing.
    for (const Case c :
         {Case{core::LoginPhase::LoggedOut, true}, Case{core::LoginPhase::Failed, true},
          Case{core::LoginPhase::LoggingIn, false}, Case{core::LoginPhase::LoggedIn, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // The recorders keep their entries across calls, so they are cleared for each state.
        DialogRunner::clearOpened();
        DialogRunner::clearActions();
        // The reason is stored in the engine's text form and must come back unchanged, line break
        // included.
        m_doc.setLoginState(
            c.state,
            ui::toEngine(QStringLiteral("Yahoo!JAPAN ID又はパスワードが正しくありません。\nID")));
        captureLoginFailure();
        m_reason.clear();
        trigger(ui::cmd::LoginStatus);
        EXPECT_EQ(!DialogRunner::opened().isEmpty(), c.shown);
        if (c.shown) {
            EXPECT_EQ(m_reason,
                      QStringLiteral("Yahoo!JAPAN ID又はパスワードが正しくありません。\nID"));
        }
    }
}

TEST_F(BidAccountTest, AccountDialogNeedsBothFields) {
    ui::DlgEditUserId dialog(QStringLiteral("buyer"), QString(), m_settings);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ユーザーIDの設定"));
    EXPECT_EQ(dialog.passwordField().echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.userIdField().maxLength(), 1000);
    EXPECT_EQ(dialog.passwordField().maxLength(), 1000);
    EXPECT_FALSE(dialog.okButton().isEnabled());
    // accept() checks the fields itself, so the dialog ends rejected even though OK was disabled
    // and bypassed.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    dialog.passwordField().setText(QStringLiteral("secret"));
    EXPECT_TRUE(dialog.okButton().isEnabled());
    dialog.userIdField().clear();
    EXPECT_FALSE(dialog.okButton().isEnabled());
    dialog.userIdField().setText(QStringLiteral("buyer2"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.userId(), "buyer2");
    EXPECT_EQ(dialog.password(), "secret");
    // Placed where it was last time.
    EXPECT_NE(m_settings.getInt("DlgEditUserId", "WndPosLeft", -99999), -99999);
}

// The list keeps the account in the program's code page; a character it cannot hold would come
// back as another one and the site would refuse a password the user never typed.
TEST_F(BidAccountTest, AccountDialogRefusesCharactersTheListCannotKeep) {
    // é cannot be held by the code page, so accept refuses it with a single message. Once the text
    // is changed, the same dialog can be accepted.
    ui::DlgEditUserId dialog(QStringLiteral("buyer"), QStringLiteral("pass") + QChar(0x00E9),
                             m_settings);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(MessageBox::shown(),
              QStringList{
                  QStringLiteral("ユーザーIDまたはパスワードに、使えない文字が含まれています。")});

    MessageBox::clearShown();
    dialog.passwordField().setText(QStringLiteral("パスワード①"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // password() returns code-page bytes, so the expected value is written as raw bytes rather
    // than as UTF-8 text.
    EXPECT_EQ(dialog.password(), "\x83p\x83X\x83\x8f\x81[\x83h\x87@");
}

TEST_F(BidAccountTest, SettingTheAccountStoresItAndSignsIn) {
    m_doc.restoreAccount("old", {});
    open(true);
    DialogRunner::setNextAction([](QDialog& dialog) {
        auto& account = static_cast<ui::DlgEditUserId&>(dialog);
        EXPECT_EQ(account.userIdField().text(), QStringLiteral("old"));
        EXPECT_EQ(account.passwordField().text(), QString());
        account.userIdField().setText(QStringLiteral("buyer"));
        account.passwordField().setText(QStringLiteral("secret"));
        dialog.accept();
    });
    // Accepting the dialog stores the account, marks the document modified and starts a login
    // straight away.
    trigger(ui::cmd::EditAccount);
    EXPECT_EQ(m_doc.userId(), "buyer");
    EXPECT_EQ(m_doc.password(), "secret");
    EXPECT_TRUE(m_doc.isModified());
    // A login is under way, so there is no failure to explain yet.
    EXPECT_EQ(m_doc.loginState(), core::LoginPhase::LoggingIn);
    EXPECT_EQ(m_window->loginStatusText(), QStringLiteral("ログイン中・・・"));
    EXPECT_EQ(m_window->userIdText(), QStringLiteral("buyer"));
    EXPECT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgEditUserId")});

    // The site cannot be reached (a closed loopback port): the login ends as failed.
    ASSERT_TRUE(test::waitUntil([&] { return m_jobs->activeJobs() == 0; }));
    EXPECT_EQ(m_doc.loginState(), core::LoginPhase::Failed);
    EXPECT_EQ(m_window->loginStatusText(), QStringLiteral("ログイン失敗"));
}

TEST_F(BidAccountTest, CancellingTheAccountDialogChangesNothing) {
    // Rejecting the dialog leaves both fields and the modified flag as they were, even though the
    // user-id field was edited.
    m_doc.restoreAccount("old", "pw");
    open(true);
    DialogRunner::setNextAction([](QDialog& dialog) {
        static_cast<ui::DlgEditUserId&>(dialog).userIdField().setText(QStringLiteral("new"));
        dialog.reject();
    });
    trigger(ui::cmd::EditAccount);
    EXPECT_EQ(m_doc.userId(), "old");
    EXPECT_EQ(m_doc.password(), "pw");
    EXPECT_FALSE(m_doc.isModified());
    EXPECT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgEditUserId")});
}

}  // namespace
