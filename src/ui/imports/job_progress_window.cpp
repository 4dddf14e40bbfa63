/*
 * Implements net::JobProgress as a small dialog for tool jobs. The runner sets the text and the
 * bar and polls isCancelRequested. Each poll pumps events, so a click on the cancel button or
 * Escape can set the flag before it is read. The owner is disabled from construction to
 * destruction, and one process-wide observer is called on every poll.
 */
#include "ui/imports/job_progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/window_placement.h"
#include "ui/qt_text.h"

namespace sorvikan::ui::imports {

namespace {
// A function-local static, created on first use and shared by every window.
JobProgressWindow::Observer& progressObserver() {
    static JobProgressWindow::Observer o;
    return o;
}
}  // namespace

void JobProgressWindow::setObserver(Observer observer) {
    progressObserver() = std::move(observer);
}

JobProgressWindow::JobProgressWindow(QWidget* owner, core::Settings* settings)
    : QDialog(owner), m_owner(owner), m_settings(settings) {
    setWindowTitle(QStringLiteral("処理中..."));
    auto* column = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setMinimumWidth(300);
    column->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    auto* cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    column->addWidget(cancelButton, 0, Qt::AlignRight);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    if (m_owner) m_owner->setEnabled(false);
    // The dialog itself stays usable even though its owner has just been disabled.
    setEnabled(true);
    if (m_settings) restoreProgressPosition(*this, *m_settings);
    show();
}

JobProgressWindow::~JobProgressWindow() {
    if (m_settings) storeProgressPosition(*this, *m_settings);
    // Drops any wait cursor still set, so the override cursor stack stays balanced when the window
    // goes.
    setWaitCursor(false);
    if (m_owner) m_owner->setEnabled(true);
}

void JobProgressWindow::setText(std::string text) {
    m_text->setText(fromEngine(text));
}

// The bar moves in tenths of a step.
void JobProgressWindow::setRange(int count) {
    // For example, count 8 gives a range of 0..80, and setPosition(3) then shows 30.
    m_bar->setRange(0, 10 * count);
}

void JobProgressWindow::setPosition(int position) {
    m_bar->setValue(10 * position);
}

bool JobProgressWindow::isCancelRequested() {
    // Events are pumped before the flag is read so that a pending click or reject() is counted in
    // this poll.
    QApplication::processEvents();
    if (progressObserver()) progressObserver()(*this);
    return m_cancelled;
}

void JobProgressWindow::setWaitCursor(bool on) {
    // The flag pairs each set with one restore; a repeated true does not push a second override.
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString JobProgressWindow::text() const {
    return m_text->text();
}


}  // namespace sorvikan::ui::imports
