/*
 * Lays out a bare QCheckBox beside a word-wrapped QLabel with no margins, and filters the label's
 * events so that a left-button release on the text clicks the box.
 */
#include "ui/wrapped_check_box.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace sorvikan::ui {

WrappedCheckBox::WrappedCheckBox(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_box = new QCheckBox(this);
    // Screen readers and tests still find the box by its text.
    m_box->setAccessibleName(text);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    m_label->setBuddy(m_box);
    m_label->installEventFilter(this);
    // AlignTop keeps the box level with the first line of text when the label wraps onto several.
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
}

bool WrappedCheckBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_box->isEnabled() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The event is consumed, so nothing else acts on the release; a disabled box is left alone
        // by the condition above.
        m_box->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace sorvikan::ui
