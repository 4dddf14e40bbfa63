/*
 * A modal progress dialog that a job on another thread reports to through the JobProgress
 * interface: a text, a step range, a position and a wait cursor. The cancel button and Escape only
 * set a flag. The job reads that flag through isCancelRequested(), which also pumps GUI events so
 * the click can arrive. The window's position is read from settings on construction and written
 * back on destruction.
 */
#include "ui/info/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>

#include "core/settings.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// The bar moves in tenths of a step.
constexpr int kBarScale = 10;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, core::Settings& settings)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("処理中..."));
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setMinimumWidth(280);
    column->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, kBarScale);
    m_bar->setValue(0);
    column->addWidget(m_bar);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    // INT32_MIN marks a missing setting, and the window moves only when both coordinates were
    // stored.
    const int left = m_settings.getInt("ProgressDlg", "PosLeft", INT32_MIN);
    const int top = m_settings.getInt("ProgressDlg", "PosTop", INT32_MIN);
    if (left != INT32_MIN && top != INT32_MIN) move(left, top);
    // The window stands for the job: the user cancels with the button, never by closing it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    show();
    // Showing and pumping events here makes the window appear before the job starts blocking.
    QApplication::processEvents();
}

ProgressWindow::~ProgressWindow() {
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    m_settings.setInt("ProgressDlg", "PosLeft", pos().x());
    m_settings.setInt("ProgressDlg", "PosTop", pos().y());
}

void ProgressWindow::setText(std::string text) {
    m_text->setText(fromEngine(text));
}

void ProgressWindow::setRange(int count) {
    // Steps are scaled by ten, so setRange(4) followed by setPosition(3) sets the bar to 30 of 40.
    m_bar->setRange(0, count * kBarScale);
}

void ProgressWindow::setPosition(int position) {
    m_bar->setValue(position * kBarScale);
}

bool ProgressWindow::isCancelRequested() {
    QApplication::processEvents();
    return m_cancelled;
}

void ProgressWindow::setWaitCursor(bool on) {
    // Repeated calls are ignored, so each override cursor set here is restored exactly once,
    // either by the off call or by the destructor.
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString ProgressWindow::text() const {
    return m_text->text();
}

}  // namespace sorvikan::ui
