#pragma once

// The modal progress window of the dialog jobs ("処理中..."): a text, a bar and a cancel
// button. The job runs on its own thread; this window is asked between waits whether the user
// cancelled, and lets the GUI breathe then.

#include <QDialog>
#include <string>

#include "net/job_runner.h"

class QLabel;
class QProgressBar;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class ProgressWindow : public QDialog, public net::JobProgress {
public:
    ProgressWindow(QWidget* parent, core::Settings& settings);
    ~ProgressWindow() override;

    void setText(std::string text) override;
    void setRange(int count) override;
    void setPosition(int position) override;
    bool isCancelRequested() override;
    void setWaitCursor(bool on) override;

    QString text() const;
    // As if the user pressed "キャンセル".
    void requestCancel() { m_cancelled = true; }

protected:
    // Escape cancels the job; the window stays until the job has ended.
    void reject() override { m_cancelled = true; }

private:
    core::Settings& m_settings;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_cancelled = false;
    bool m_waitCursor = false;
};

}  // namespace sorvikan::ui
