/*
 * Builds the two account dialogs in code. DlgEditUserId keeps OK enabled only while both fields
 * hold text, and on accept refuses any text that would change when stored as engine text. Its
 * placement is loaded from settings when it is built and stored whenever it closes. DlgLoginFailed
 * shows the caller's reason in a read-only box beside fixed explanatory lines, and beeps once when
 * built. Callers read the results through userId(), password() and reasonText().
 */
#include "ui/bidding/account_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_buttons.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

constexpr core::TextId kCannotKeepText = core::TextId::UnusableAccountCharacters;

// The list file keeps the account in CP932; a character it has no code for would silently
// become another, and the site would then refuse a password the user never typed.
bool keepsAsTyped(const QString& text) {
    // Converts the text to engine text and back, then compares the result with the original. Any
    // character that comes back different fails the check, for example one that CP932 has no code
    // for.
    return fromEngine(toEngine(text)) == text;
}

}  // namespace

// --- DlgEditUserId -------------------------------------------------------------------------

DlgEditUserId::DlgEditUserId(const QString& userId, const QString& password,
                             core::Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("DlgEditUserId"));
    setWindowTitle(QStringLiteral("ユーザーIDの設定"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Yahoo! JAPAN ID とパスワードを指定してください。"), this));
    auto* grid = new QGridLayout;
    m_userId = new QLineEdit(this);
    m_userId->setObjectName(QStringLiteral("userId"));
    m_userId->setMaxLength(kMaxLength);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(kMaxLength);
    m_password->setEchoMode(QLineEdit::Password);
    auto* userLabel = new QLabel(QStringLiteral("ユーザーID(&U)："), this);
    userLabel->setBuddy(m_userId);
    auto* passwordLabel = new QLabel(QStringLiteral("パスワード(&P)："), this);
    passwordLabel->setBuddy(m_password);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_userId, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    layout->addLayout(grid);
    auto* hint = new QLabel(
        QStringLiteral("ここで「キャンセル」して、後で指定しなおすこともできます。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    fixDialogSize(*this, 380);

    // The initial texts are set before textChanged is connected, so updateOk is called once by
    // hand to match OK to them. When either starting value is empty, OK begins disabled.
    m_userId->setText(userId);
    m_password->setText(password);
    connect(m_userId, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(m_password, &QLineEdit::textChanged, this, [this] { updateOk(); });
    updateOk();

    // Centring over the parent's top-level window comes first, so a placement stored under
    // kSection, applied just after, can replace it.
    if (parent) move(parent->window()->frameGeometry().center() - rect().center());
    loadPlacement(*this, m_settings, std::string(kSection), false);
}

std::string DlgEditUserId::userId() const {
    // Converts whatever the field holds now. Only after accept has passed the round-trip check is
    // this sure to match what was typed.
    return toEngine(m_userId->text());
}

std::string DlgEditUserId::password() const {
    return toEngine(m_password->text());
}

void DlgEditUserId::updateOk() {
    m_ok->setEnabled(!m_userId->text().isEmpty() && !m_password->text().isEmpty());
}

void DlgEditUserId::accept() {
    // accept can be called directly, not only through the button, so it checks again. While either
    // field is empty it returns and the dialog stays open.
    if (!m_ok->isEnabled()) return;
    // The user ID is checked before the password. The first field that fails gets the warning and
    // the focus, and accept returns without closing.
    for (QLineEdit* field : {m_userId, m_password}) {
        if (keepsAsTyped(field->text())) continue;
        MessageBox::warn(this, uiText(kCannotKeepText));
        field->setFocus();
        return;
    }
    QDialog::accept();
}

void DlgEditUserId::done(int result) {
    // done runs for OK and Cancel alike, so the placement is saved however the dialog closes.
    storePlacement(*this, m_settings, std::string(kSection), maximizedOrNormal(*this));
    QDialog::done(result);
}

// --- DlgLoginFailed ------------------------------------------------------------------------

DlgLoginFailed::DlgLoginFailed(const QString& reason, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgLoginFailed"));
    setWindowTitle(QStringLiteral("ログイン失敗"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* heading =
        new QLabel(QStringLiteral("Yahoo! オークションにログインにできませんでした。"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    auto* reasonRow = new QHBoxLayout;
    auto* reasonLabel = new QLabel(QStringLiteral("ログイン失敗\nの原因："), this);
    reasonLabel->setAlignment(Qt::AlignTop);
    reasonRow->addWidget(reasonLabel);
    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setReadOnly(true);
    m_reason->setPlainText(reason);
    // The height is four text lines plus 12 pixels. A longer reason scrolls inside the box instead
    // of making the dialog grow.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 4 + 12);
    reasonRow->addWidget(m_reason, 1);
    layout->addLayout(reasonRow);

    // Each entry becomes its own word-wrapped label in the order listed, and its embedded newlines
    // stay as line breaks.
    for (const QString& line : {
             QStringLiteral("ログインに成功しないと、次の操作を行うことができません。"),
             QStringLiteral("・入札操作ができません。"),
             QStringLiteral("・ウォッチリストの取得/登録ができません。"),
             QStringLiteral("・その他、普通にWebブラウザで操作した時と同様に、ログインしないと出来"
                            "ないような操作は全てできません。"),
             QStringLiteral(
                 "連続して何度かIDやパスワードを間違えると、サーバーにログイン拒否される可能性があ"
                 "ります。\n"
                 "普通にWebブラウザでログインしてみて、ログインできるかどうかご確認ください。\n"
                 "その後で一旦ソルビカンを終了してから再起動してみてください。"),
             QStringLiteral(
                 "Webブラウザでもログインできない場合は、通常、ソルビカンでもログインできません。"),
             QStringLiteral(
                 "ちなみに、Webブラウザのログイン状態とソルビカンのログイン状態は連動していません。"
                 "\n"
                 "Webブラウザでログイン済みでもソルビカンでは別途ログインする必要があります。\n"
                 "その逆に、ソルビカンでログイン済みでも、Webブラウザ上では別途ログインする必要があ"
                 "ります。"),
         }) {
        auto* label = new QLabel(line, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }

    layout->addLayout(centredOkButton(*this));
    fixDialogSize(*this, 520);

    // Gives an audible cue as soon as the dialog is constructed, before it is shown.
    QApplication::beep();
}

QString DlgLoginFailed::reasonText() const {
    // The box is read-only, so this is the reason text the caller passed in.
    return m_reason->toPlainText();
}

}  // namespace sorvikan::ui
