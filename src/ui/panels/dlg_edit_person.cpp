/*
 * Dialog with one line edit for a seller's comment; the caller reads comment() after acceptance.
 * Its placement is loaded in the constructor and stored in the destructor under the same section
 * name. accept() keeps the dialog open while the text fails the strict conversion.
 */
#include "ui/panels/dlg_edit_person.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/cp932.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

DlgEditPerson::DlgEditPerson(core::Settings& settings, const QString& comment, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("出品者"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        new QLabel(QStringLiteral("この出品者に独自のコメントを付けることができます。"), this));
    m_field = new QLineEdit(comment, this);
    m_field->setMinimumWidth(320);
    column->addWidget(m_field);
    column->addWidget(okCancelButtons(*this));
    // Fixed from the size hint only after every widget is in the layout, so the hint covers them
    // all.
    setFixedSize(sizeHint());
    loadPlacement(*this, m_settings, "DlgEditPerson", false);
}

DlgEditPerson::~DlgEditPerson() {
    storePlacement(*this, m_settings, "DlgEditPerson");
}

QString DlgEditPerson::comment() const {
    return m_field->text();
}

void DlgEditPerson::setComment(const QString& text) {
    m_field->setText(text);
}

void DlgEditPerson::accept() {
    // A character the list file cannot hold would turn into '?' without a word.
    if (!core::cp932::fromUtf8Strict(m_field->text().toStdString())) {
        // Under the test seam this box is answered by a queued answer or, when unattended, by Ok;
        // either way the dialog stays open.
        MessageBox::inform(this, uiText(core::TextId::NotShiftJis));
        m_field->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace sorvikan::ui
