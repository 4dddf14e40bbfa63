#include "ui/imports/job_progress_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/window_placement.h"
#include "ui/qt_text.h"

namespace sorvikan::ui::imports {

namespace {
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
    setEnabled(true);
    if (m_settings) restoreProgressPosition(*this, *m_settings);
    show();
}

JobProgressWindow::~JobProgressWindow() {
    if (m_settings) storeProgressPosition(*this, *m_settings);
    setWaitCursor(false);
    if (m_owner) m_owner->setEnabled(true);
}

void JobProgressWindow::setText(std::string text) {
    m_text->setText(fromEngine(text));
}

// The bar moves in tenths of a step.
void JobProgressWindow::setRange(int count) {
    m_bar->setRange(0, 10 * count);
}

void JobProgressWindow::setPosition(int position) {
    m_bar->setValue(10 * position);
}

bool JobProgressWindow::isCancelRequested() {
    QApplication::processEvents();
    if (progressObserver()) progressObserver()(*this);
    return m_cancelled;
}

void JobProgressWindow::setWaitCursor(bool on) {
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


BatchResultWindow::BatchResultWindow(const std::string& reportHtml, QWidget* parent)
    : QDialog(parent), m_html(fromEngine(reportHtml)) {
    setWindowTitle(QStringLiteral("処理結果"));
    auto* column = new QVBoxLayout(this);
    auto* view = new QTextBrowser(this);
    // The report quotes the site's answers: shown as a document, links are not followed.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setHtml(m_html);
    column->addWidget(view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    resize(640, 480);
}


}  // namespace sorvikan::ui::imports
