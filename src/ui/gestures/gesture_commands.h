#pragma once

// Mouse gestures for the whole program: every pointer move in any of its windows feeds one
// tracker while the program has the keyboard focus and no modal dialog is open; a recognised
// gesture runs its command 200 ms after its last letter, unless the gesture goes on. Command
// 32804 opens the settings dialog.

#include <QObject>
#include <functional>

#include "ui/gestures/gesture_tracker.h"

class QTimer;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class CommandTable;
class DlgMouseGesture;
class MainWindow;
struct AppContext;

// Reads the settings now and writes them back when the window goes; a second call does nothing.
void installGestureCommands(CommandTable& table, MainWindow& window, AppContext& context);

class GestureController : public QObject {
public:
    static constexpr int kDelayMs = 200;

    GestureController(CommandTable& table, MainWindow& window, core::Settings& settings);
    ~GestureController() override;

    // The one installed on the window, or nullptr.
    static GestureController* of(MainWindow& window);

    GestureTracker& tracker() { return m_tracker; }
    int pendingCommand() const { return m_pending; }
    bool timerActive() const;
    // What the timer does when it fires: runs the pending command and starts afresh.
    void firePending();

    void openSettings();

    // Whether pointer moves count now: gestures on, a window of the program focused, and the
    // main window neither disabled nor behind a modal dialog.
    bool feeding() const;
    // One pointer move, screen coordinates and event time.
    void feed(int x, int y, std::uint32_t timeMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandTable& m_table;
    MainWindow& m_window;
    core::Settings& m_settings;
    GestureTracker m_tracker;
    QTimer* m_timer = nullptr;
    int m_pending = -1;
};

}  // namespace sorvikan::ui
