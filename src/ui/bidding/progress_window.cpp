#include "ui/bidding/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "core/settings.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {
namespace {

// Progress windows open on the GUI thread right now.
int& openWindows() {
    static int count = 0;
    return count;
}

}  // namespace

bool ProgressWindow::batchRunning() {
    return openWindows() > 0;
}

ProgressWindow::ProgressWindow(QWidget* mainWindow, core::Settings& settings, Kind kind)
    // Not a child of the main window: disabling the main window would disable this one too.
    : QDialog(nullptr), m_mainWindow(mainWindow), m_settings(settings), m_kind(kind) {
    if (m_kind == Kind::Waiting)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("処理中..."));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("0 / 0"), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(280);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    m_cancel->setVisible(m_kind == Kind::Progress);
    setFixedSize(sizeHint());
}

ProgressWindow::~ProgressWindow() {
    close();
}

void ProgressWindow::open() {
    if (m_open) return;
    m_open = true;
    m_cancelled = false;
    m_cancel->setEnabled(true);
    ++openWindows();
    if (m_mainWindow) {
        m_mainWasEnabled = m_mainWindow->isEnabled();
        m_mainWindow->setEnabled(false);
        // A disabled window still hears its close box.
        m_mainWindow->installEventFilter(this);
        const QRect owner = m_mainWindow->frameGeometry();
        move(owner.center() - rect().center());
    }
    restorePosition();
    if (m_mainWindow) {
        // Kept above the main window by the window manager, as a child window would be.
        create();
        if (QWindow* own = windowHandle())
            own->setTransientParent(m_mainWindow->window()->windowHandle());
    }
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::close() {
    if (!m_open) return;
    m_open = false;
    --openWindows();
    setWaitCursor(false);
    storePosition();
    hide();
    if (m_mainWindow) {
        m_mainWindow->removeEventFilter(this);
        m_mainWindow->setEnabled(m_mainWasEnabled);
    }
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mainWindow && event->type() == QEvent::Close) {
        // The program must not end under a running job, nor leave it unseen: the close asks the
        // batch to stop, as the window's own button does.
        event->ignore();
        if (m_kind == Kind::Progress) cancel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ProgressWindow::setSteps(int steps) {
    m_bar->setRange(0, std::max(0, steps) * 10);
    m_bar->setValue(0);
}

void ProgressWindow::setStep(int step) {
    m_bar->setValue(std::clamp(step * 10, m_bar->minimum(), m_bar->maximum()));
    if (m_bar->maximum() > 0 && m_bar->value() == m_bar->maximum()) {
        // Drawn and held, without taking clicks: the operation is over at this point.
        QEventLoop wait;
        QTimer::singleShot(kEndPause, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void ProgressWindow::setMessage(const QString& text) {
    m_text->setText(text);
}

QString ProgressWindow::message() const {
    return m_text->text();
}

bool ProgressWindow::isCancelled() {
    QCoreApplication::processEvents();
    return m_cancelled;
}

void ProgressWindow::cancel() {
    m_cancelled = true;
    m_cancel->setEnabled(false);
    if (m_waitLoop && m_waitCancellable) m_waitLoop->quit();
}

bool ProgressWindow::waitForJob(net::JobWatch& watch, bool cancellable,
                                const std::function<void()>& onReport) {
    if (cancellable && m_cancelled) return false;
    QEventLoop loop;
    // Each report crosses to this thread as a queued call on the loop; one still queued when
    // the loop goes is dropped with it.
    watch.setWake([&loop, &watch, onReport] {
        QMetaObject::invokeMethod(
            &loop,
            [&loop, &watch, onReport] {
                if (onReport) onReport();
                if (watch.hasEnded()) loop.quit();
            },
            Qt::QueuedConnection);
    });
    QEventLoop* const outer = m_waitLoop;
    const bool outerCancellable = m_waitCancellable;
    m_waitLoop = &loop;
    m_waitCancellable = cancellable;
    if (!watch.hasEnded()) loop.exec();
    m_waitLoop = outer;
    m_waitCancellable = outerCancellable;
    watch.setWake(nullptr);
    if (watch.hasEnded()) return true;
    if (cancellable) return false;  // the user's cancel, or the application ending
    // The application is ending and no loop runs any more: the job was cancelled already and
    // ends soon.
    std::uint64_t seen = 0;
    while (!watch.hasEnded()) seen = watch.waitForReport(seen);
    return true;
}

bool ProgressWindow::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(100);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    QEventLoop* const outer = m_waitLoop;
    const bool outerCancellable = m_waitCancellable;
    m_waitLoop = &loop;
    m_waitCancellable = true;
    check.start();
    if (!m_cancelled) loop.exec();
    m_waitLoop = outer;
    m_waitCancellable = outerCancellable;
    return done();
}

void ProgressWindow::setText(std::string text) {
    setMessage(fromEngine(text));
}

void ProgressWindow::setWaitCursor(bool on) {
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ProgressWindow::reject() {
    cancel();
}

void ProgressWindow::restorePosition() {
    if (m_kind != Kind::Progress) return;
    restoreProgressPosition(*this, m_settings);
}

void ProgressWindow::storePosition() {
    if (m_kind != Kind::Progress) return;
    storeProgressPosition(*this, m_settings);
}

}  // namespace sorvikan::ui
