#pragma once

// The processing-status window: a running log of what the worker jobs do, one line when an
// operation starts and one when it fails, under the line that tells how long a bid takes to
// the site. Logging is on only while its box is ticked.

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class StatusLog;

class DlgLogWindow : public QDialog {
public:
    // A window this long has long stopped being read; older lines give way.
    static constexpr int kMaxLines = 20000;

    // Created hidden; becomes the log's target at once.
    DlgLogWindow(core::Settings& settings, std::shared_ptr<StatusLog> log, QWidget* parent);
    // Stores the placement, switches logging off and forgets the window as the log's target.
    ~DlgLogWindow() override;

    // Whether the stored placement asks for the window to be shown at start.
    bool storedShown() const { return m_storedShow != 0; }
    void toggle();
    void appendLine(const std::string& cp932Line);
    QString text() const;
    QCheckBox& enableBox() { return *m_enable; }
    // The line above the log that tells how long a bid takes to the site (kept up to date by
    // the panels while the program runs).
    void setChainEstimate(const QString& text);
    QString chainEstimate() const;
    QPushButton& clearButton() { return *m_clear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Settings& m_settings;
    std::shared_ptr<StatusLog> m_log;
    QPlainTextEdit* m_text;
    QCheckBox* m_enable;
    QPushButton* m_clear;
    QLabel* m_estimate;
    int m_storedShow = 0;
};

}  // namespace sorvikan::ui
