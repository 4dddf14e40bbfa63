/*
 * Implements two modal dialogs of the group view. The group-name dialog keeps OK disabled while
 * the field is empty. On accept it converts the typed name strictly to engine text and refuses
 * names with the reserved prefix, and only then does name() change. The win-limit dialog edits a
 * count and a check box, and on accept it takes only whole numbers from 0 up. Each dialog loads
 * its placement from its own settings section when built and stores it when destroyed.
 */
#include "ui/panels/group_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/cp932.h"
#include "core/group.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"
#include "ui/wrapped_check_box.h"

namespace sorvikan::ui {

namespace {

constexpr const char* kEditGroupSection = "DlgEditGroup";
constexpr const char* kMaxBuySection = "DlgMaxBuyItems";

}  // namespace

DlgEditGroup::DlgEditGroup(core::Settings& settings, const std::string& name, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_name(name) {
    setWindowTitle(QStringLiteral("グループの編集"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("グループ名(&N)："), this);
    // The starting name is engine text and is converted for display.
    m_field = new QLineEdit(fromEngine(name), this);
    m_field->setMinimumWidth(220);
    label->setBuddy(m_field);
    row->addWidget(label);
    row->addWidget(m_field, 1);
    column->addLayout(row);
    QDialogButtonBox* buttons = okCancelButtons(*this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    // An empty name is never a group the user can make.
    auto updateOk = [this] { m_ok->setEnabled(!m_field->text().isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, updateOk);
    updateOk();
    // The dialog is fixed at the size its layout asks for, so it cannot be resized.
    setFixedSize(sizeHint());
    loadPlacement(*this, m_settings, kEditGroupSection, false);
}

DlgEditGroup::~DlgEditGroup() {
    storePlacement(*this, m_settings, kEditGroupSection);
}

void DlgEditGroup::accept() {
    const QString typed = m_field->text();
    // This repeats the OK button's rule for any caller that calls accept() directly.
    if (typed.isEmpty()) return;
    // The conversion yields no value when any character cannot be represented, rather than
    // replacing it.
    const std::optional<std::string> name = core::cp932::fromUtf8Strict(typed.toStdString());
    // A character the list file cannot hold would silently become '?' and name another group.
    if (!name) {
        MessageBox::inform(this, uiText(core::TextId::NotShiftJis));
        m_field->setFocus();
        return;
    }
    // The reserved prefix is checked on the converted bytes, the form the engine keeps.
    if (name->starts_with(core::Group::kReservedPrefix)) {
        MessageBox::inform(this, uiText(core::TextId::ReservedGroupName));
        m_field->setFocus();
        return;
    }
    // m_name changes only here, so after a cancel name() still returns the starting name.
    m_name = *name;
    QDialog::accept();
}

DlgMaxBuyItems::DlgMaxBuyItems(core::Settings& settings, std::int32_t maxWins,
                               bool countLeadingAsWon, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_maxWins(maxWins) {
    setWindowTitle(QStringLiteral("落札数上限"));
    auto* column = new QVBoxLayout(this);
    // Every text wraps at the dialog's width, so none is cut off or drawn over another.
    auto wrapped = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        return label;
    };
    column->addWidget(
        wrapped(QStringLiteral("同一グループ内で落札するオークション件数の上限を指定します。")));
    column->addWidget(wrapped(
        QStringLiteral("例えば「１個落札できたらそれ以上入札しない」という指定を行います。")));
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("最大落札個数(&N)："), this);
    m_field = new QLineEdit(QString::number(maxWins), this);
    m_field->setMaximumWidth(80);
    label->setBuddy(m_field);
    row->addWidget(label);
    row->addWidget(m_field);
    row->addWidget(wrapped(QStringLiteral("※0ならば特に上限なし、を意味します。")), 1);
    column->addLayout(row);
    auto* countLeading = new WrappedCheckBox(
        QStringLiteral("前のオークションで最高額入札者になったがまだ確定していない場合（オークショ"
                       "ンが終了していない場合）、落札できたものとみなす。"),
        this);
    // The wrapping widget holds the real check box; the dialog keeps a pointer to it so the state
    // can be read and set.
    m_countLeading = &countLeading->box();
    column->addWidget(countLeading);
    m_countLeading->setChecked(countLeadingAsWon);
    QLabel* note = wrapped(
        QStringLiteral("※この設定は、入札時に重なりが生じてしまった場合のみ意味を持ちます。"));
    note->setIndent(20);
    column->addWidget(note);
    auto* overlap = new QLabel(
        QStringLiteral("入札予約時刻～オークション終了時刻が重なっていると、落札できたかどうかの確"
                       "認が難しいがめ、期待通りの動作をしない場合があります。\n"
                       "また、現時点で重なりがないとしても、自動延長により重なりが生じる場合がある"
                       "点にご注意ください。"),
        this);
    overlap->setWordWrap(true);
    column->addWidget(overlap);
    m_checkOverlap = new QPushButton(QStringLiteral("現時点で重なりがないかチェック(&O)..."), this);
    connect(m_checkOverlap, &QPushButton::clicked, this, [this] {
        MessageBox::inform(this, QStringLiteral("この機能はまだできていません。orz"));
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_checkOverlap);
    bottom->addStretch(1);
    bottom->addWidget(okCancelButtons(*this));
    column->addLayout(bottom);
    fixDialogSize(*this, 520);
    loadPlacement(*this, m_settings, kMaxBuySection, false);
}

DlgMaxBuyItems::~DlgMaxBuyItems() {
    storePlacement(*this, m_settings, kMaxBuySection);
}

bool DlgMaxBuyItems::countLeadingAsWon() const {
    return m_countLeading->isChecked();
}

void DlgMaxBuyItems::accept() {
    bool ok = false;
    // toInt fails on an empty field, on non-digits and on values beyond int's range. " 3 " gives 3
    // and "3.5" is refused. "-1" parses, so the next check refuses it.
    const int value = m_field->text().trimmed().toInt(&ok);
    if (!ok) {
        MessageBox::inform(this, uiText(core::TextId::NeedInteger));
        m_field->setFocus();
        m_field->selectAll();
        return;
    }
    if (value < 0) {
        MessageBox::inform(this, uiText(core::TextId::NeedNonNegative));
        m_field->setFocus();
        m_field->selectAll();
        return;
    }
    // 0 is accepted and, as the dialog's note says, means no limit.
    m_maxWins = value;
    QDialog::accept();
}

}  // namespace sorvikan::ui
