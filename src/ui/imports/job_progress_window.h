#pragma once

// "処理中..." while a tool job talks to the site (the watch list): a text, a bar and
// "キャンセル". The main window is disabled while it is up.

#include <QDialog>
#include <functional>

#include "net/job_runner.h"

class QLabel;
class QProgressBar;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui::imports {

class JobProgressWindow : public QDialog, public net::JobProgress {
public:
    // settings, when given, keeps the window's position.
    explicit JobProgressWindow(QWidget* owner, core::Settings* settings = nullptr);
    ~JobProgressWindow() override;

    void setText(std::string text) override;
    void setRange(int count) override;
    void setPosition(int position) override;
    bool isCancelRequested() override;
    void setWaitCursor(bool on) override;

    QString text() const;
    void cancel() { m_cancelled = true; }

    // Test seam: asked every time the runner polls, so that a test can cancel at a chosen
    // moment.
    using Observer = std::function<void(JobProgressWindow&)>;
    static void setObserver(Observer observer);

protected:
    void reject() override { cancel(); }

private:
    QWidget* m_owner;
    core::Settings* m_settings;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_cancelled = false;
    bool m_waitCursor = false;
};

}  // namespace sorvikan::ui::imports
