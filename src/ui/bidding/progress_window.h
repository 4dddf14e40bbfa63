#pragma once

// The modeless progress window of long operations: a bar, a text line and a "キャンセル"
// button. While it is open the main window is disabled, so the user can only watch or cancel;
// other windows and timers keep running. It also serves as the JobProgress of the job runners
// (RunWithProgress, RunList): it waits for each job in a local event loop that the job's end
// ends, so the one-second tick and every other event keep their time meanwhile.
//
// While a job is waited for, the main window stays closed to the user: a close request of the
// main window (its close box) is taken as "キャンセル" and the window stays open; the user sees
// the batch stop and may close it then. When the application itself is ending (its event loops
// are all told to end), the job is cancelled and waited for without a loop.
//
// Use:
//     ProgressWindow progress(&mainWindow, settings);
//     progress.open();               // shows it, disables mainWindow
//     progress.setSteps(count);      // the bar runs to ten times count
//     ... progress.setStep(i); progress.setMessage(...); if (progress.isCancelled()) break; ...
//     progress.close();              // or let it go out of scope
//
// The titled kind remembers its screen position in section "ProgressDlg" (PosLeft, PosTop); the
// waiting kind has no title bar and remembers nothing.

#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "net/job_runner.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class ProgressWindow : public QDialog, public net::JobProgress {
public:
    static constexpr std::string_view kSection = "ProgressDlg";
    // The pause when the bar reaches its end, so the full bar is seen.
    static constexpr std::chrono::milliseconds kEndPause{500};

    enum class Kind {
        Progress,  // titled "処理中...", position remembered
        Waiting,   // no title bar and no "キャンセル": waits for something that ends by itself
    };

    // mainWindow is disabled while this window is open; it may be null.
    ProgressWindow(QWidget* mainWindow, core::Settings& settings, Kind kind = Kind::Progress);
    ~ProgressWindow() override;

    // Shows the window ("0 / 0") and disables the main window; the stored position is applied.
    void open() override;
    // Hides it, stores its position and enables the main window again. Safe to call twice.
    void close();

    void setSteps(int steps);
    // Moves the bar to ten times step; reaching the end pauses kEndPause with the window drawn.
    void setStep(int step);
    void setMessage(const QString& text);
    QString message() const;
    // Pending events are handled first, so a press of "キャンセル" is seen.
    bool isCancelled();
    // Presses "キャンセル"; the close box and Escape (reject) do the same and keep it open.
    void cancel();
    void reject() override;

    QProgressBar& bar() { return *m_bar; }
    QPushButton& cancelButton() { return *m_cancel; }

    // net::JobProgress, for the job runners: text in CP932, steps as above.
    void setText(std::string text) override;
    void setRange(int count) override { setSteps(count); }
    void setPosition(int position) override { setStep(position); }
    bool isCancelRequested() override { return isCancelled(); }
    void setWaitCursor(bool on) override;
    bool waitForJob(net::JobWatch& watch, bool cancellable,
                    const std::function<void()>& onReport) override;

    // Whether some progress window is waiting for a job right now (in this thread's loops): a
    // modal batch runs, and no other may start.
    static bool batchRunning();

    // Waits in a local loop, as for a job, until done() holds (checked whenever the document
    // tells of a change and once a second), the user cancels, or the time runs out. False when
    // it did not hold.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restorePosition();
    void storePosition();

    QWidget* m_mainWindow;
    core::Settings& m_settings;
    const Kind m_kind;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
    bool m_open = false;
    bool m_mainWasEnabled = true;
    bool m_waitCursor = false;
    // The loop of the job wait under way, quit by a cancel when the wait is cancellable.
    QEventLoop* m_waitLoop = nullptr;
    bool m_waitCancellable = false;
};

}  // namespace sorvikan::ui
