#pragma once

// "処理中..." while the take-in filter judges the imported auctions as their pages arrive:
// the count of accepted auctions, the progress, "処理中の様子を見る" (the list follows each
// accepted auction) and "残りは取り込まずに中断". The main window is disabled while it is up.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace sorvikan::ui {
class MainWindow;
}
namespace sorvikan::tools {
class TakeInImport;
}
namespace sorvikan::core {
class CVeltoDoc;
}

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class TakeInProgressWindow : public QDialog {
public:
    // settings, when given, keeps the window's position.
    explicit TakeInProgressWindow(QWidget* owner, core::Settings* settings = nullptr);
    ~TakeInProgressWindow() override;

    void show(const QString& text, int processed, int total);
    QString text() const;
    bool stopped() const { return m_stopped; }
    void stop() { m_stopped = true; }
    QCheckBox& followBox() { return *m_follow; }

    // Test seam: called once per round before the window waits, so that a test can press the
    // stop button or tick the check box at a chosen moment.
    using Observer = std::function<void(TakeInProgressWindow&)>;
    static void setObserver(Observer observer);
    static const Observer& observer();

protected:
    void reject() override { stop(); }

private:
    QWidget* m_owner;
    core::Settings* m_settings;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QCheckBox* m_follow = nullptr;
    bool m_stopped = false;
};

// Waits under the window until every auction of the import has its verdict or the user stops;
// a stop removes the auctions still waiting.
void waitForTakeIn(MainWindow& window, core::CVeltoDoc& doc, core::Settings& settings,
                   tools::TakeInImport& import);

}  // namespace sorvikan::ui
