/*
 * Edits the comment and line-break flag of a selection of auctions. The constructor compares each
 * comment with the first one. If any differs, the field shows the several-items text instead of a
 * comment. accept leaves that mode only when the user has changed that text, so otherwise
 * comment() returns nothing and each auction keeps its own comment.
 */
#include "ui/dialogs/dlg_edit_comment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auc_item.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

DlgEditComment::DlgEditComment(const std::vector<core::AucItem*>& items, core::Settings& settings,
                               QWidget* parent)
    : PlacedDialog(settings, "DlgEditComment", Placement::WindowRect, parent) {
    setWindowTitle(QStringLiteral("コメント"));
    const core::AucItem& first = *items.front();
    for (const core::AucItem* item : items) m_several = m_several || item->Comment != first.Comment;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("このオークションに独自のコメントを付けることができます。"), this));
    m_comment = new QLineEdit(
        m_several ? uiText(core::TextId::EditingSeveral) : fromEngine(first.Comment), this);
    m_comment->setMinimumWidth(360);
    layout->addWidget(m_comment);
    m_break = new QCheckBox(QStringLiteral("２行表示モードの時、コメント末尾で改行する(&R)"), this);
    // The checkbox starts from the first auction's flag only, whatever the others hold.
    m_break->setChecked(first.CommentBreak != 0);
    layout->addWidget(m_break);
    layout->addWidget(okCancelButtons(*this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_comment->selectAll();
    m_comment->setFocus();
}

void DlgEditComment::accept() {
    // Text exactly equal to the several-items text keeps several mode; any other text, even an
    // empty one, becomes the shared comment.
    if (m_comment->text() != uiText(core::TextId::EditingSeveral)) m_several = false;
    PlacedDialog::accept();
}

std::optional<std::string> DlgEditComment::comment() const {
    if (m_several) return std::nullopt;
    return toEngine(m_comment->text());
}

bool DlgEditComment::commentBreak() const {
    return m_break->isChecked();
}

}  // namespace sorvikan::ui
