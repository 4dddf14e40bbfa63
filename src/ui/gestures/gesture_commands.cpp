/*
 * Owns the program's single gesture tracker and installs itself as an event filter on the
 * application, so pointer moves in any window reach it first. Each move that passes feeding() goes
 * to the tracker. A recognised command waits in m_pending until a single-shot timer runs it
 * through the command table after kDelayMs. The enabled flag and grid size are read from the
 * settings at construction, changed by the settings dialog, and written back on destruction.
 */
#include "ui/gestures/gesture_commands.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

#include "core/settings.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/gestures/dlg_mouse_gesture.h"
#include "ui/main_window.h"

namespace sorvikan::ui {

namespace {

constexpr const char* kObjectName = "GestureController";
constexpr std::string_view kSection = "MouseGesture";

}  // namespace

void installGestureCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    // of() finds an earlier controller among the window's children, so a second install adds no
    // second filter.
    if (GestureController::of(window)) return;
    new GestureController(table, window, context.settings);
}

GestureController::GestureController(CommandTable& table, MainWindow& window,
                                     core::Settings& settings)
    : QObject(&window), m_table(table), m_window(window), m_settings(settings) {
    setObjectName(QString::fromLatin1(kObjectName));
    m_tracker.setEnabled(m_settings.getInt(kSection, "EnableGesture", 1) != 0);
    m_tracker.setGridSize(
        m_settings.getInt(kSection, "GridSize", GestureTracker::kDefaultGridSize));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { firePending(); });
    m_table.setHandler(cmd::Gestures, [this] { openSettings(); });
    // Every window of the program: pointer moves reach the application before any widget.
    qApp->installEventFilter(this);
}

GestureController::~GestureController() {
    qApp->removeEventFilter(this);
    // Changes made in the dialog reach the settings here, when the window destroys the controller.
    m_settings.setInt(kSection, "EnableGesture", m_tracker.enabled() ? 1 : 0);
    m_settings.setInt(kSection, "GridSize", m_tracker.gridSize());
}

GestureController* GestureController::of(MainWindow& window) {
    for (QObject* child : window.children()) {
        if (child->objectName() == QLatin1String(kObjectName)) {
            if (auto* found = dynamic_cast<GestureController*>(child)) return found;
        }
    }
    return nullptr;
}

bool GestureController::timerActive() const {
    return m_timer->isActive();
}

void GestureController::firePending() {
    // The tracker and the pending command are cleared before the command runs, so the trail that
    // matched is not matched again on the next move.
    const int command = m_pending;
    m_tracker.reset();
    m_timer->stop();
    m_pending = -1;
    if (command >= 0) m_table.trigger(command);
}

void GestureController::openSettings() {
    // A command waiting on the timer is dropped rather than run around the dialog.
    m_timer->stop();
    DlgMouseGesture dialog(m_tracker.enabled(), m_tracker.gridSize(), &m_window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    m_tracker.setEnabled(dialog.gestureEnabled());
    m_tracker.setGridSize(dialog.gridSize());
    // The old trail was measured against the old grid, so it is thrown away.
    m_tracker.reset();
}

bool GestureController::feeding() const {
    return m_tracker.enabled() && QGuiApplication::focusWindow() != nullptr &&
           m_window.isEnabled() && QApplication::activeModalWidget() == nullptr;
}

void GestureController::feed(int x, int y, std::uint32_t timeMs) {
    const int command = m_tracker.addPoint(x, y, timeMs);
    // A letter added after a match still matches, because the trail keeps the matched letters, so
    // the delay restarts; moves that add no letter leave the timer running.
    if (command < 0) return;
    m_pending = command;
    m_timer->start();
}

bool GestureController::eventFilter(QObject* watched, QEvent* event) {
    // A move reaches the window and then each widget it passes through; the tracker sees the
    // same point and time again and ignores it.
    if (event->type() == QEvent::MouseMove && feeding()) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        feed(at.x(), at.y(), static_cast<std::uint32_t>(mouse->timestamp()));
    }
    // Events are only watched here, never consumed.
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvikan::ui
