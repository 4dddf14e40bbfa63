/*
 * Keeps one process-wide list of entered top-level windows and gives each attached control a
 * one-shot timer that every mouse move over the control, or over its scroll-area viewport,
 * restarts. When the timer fires, tryActivate checks that a widget of this application has focus,
 * that the control's own window is in the list and that the cursor lies inside the control. Only
 * then does it activate the window and focus the control. A window must be entered before hovering
 * over its controls does anything.
 */
#include "ui/panels/hover_activation.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace sorvikan::ui {

namespace {

// The entries are QPointers, which turn null when their window is destroyed, so stale entries can
// be pruned instead of dangling.
std::vector<QPointer<QWidget>>& windows() {
    static std::vector<QPointer<QWidget>> list;
    return list;
}

// Empty unless a test sets it; tryActivate then falls back to QCursor::pos().
std::function<QPoint()>& cursorSource() {
    static std::function<QPoint()> source;
    return source;
}

}  // namespace

bool HoverActivation::enterWindow(QWidget* window) {
    auto& list = windows();
    // A window that is gone leaves its place free.
    std::erase_if(list, [](const QPointer<QWidget>& w) { return w.isNull(); });
    // Pruning runs first, so a destroyed window frees its slot. The size check comes before the
    // duplicate check, so with ten windows listed even an already listed window gets false, though
    // it stays in the list.
    if (!window || list.size() >= kMaxWindows) return false;
    if (std::find(list.begin(), list.end(), window) == list.end()) list.emplace_back(window);
    return true;
}

void HoverActivation::leaveWindow(QWidget* window) {
    // Also drops any entries whose window is already gone.
    std::erase_if(windows(),
                  [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

void HoverActivation::clearWindows() {
    windows().clear();
}

void HoverActivation::setCursorSource(std::function<QPoint()> source) {
    cursorSource() = std::move(source);
}

HoverActivation* HoverActivation::attach(QWidget* control) {
    // The constructor parents the object to the control, so it is deleted with the control; the
    // caller does not own the returned pointer.
    return new HoverActivation(control);
}

HoverActivation* HoverActivation::of(const QWidget* control) {
    // Found by name: the class carries no meta-object of its own to cast by.
    QObject* found = control
                         ? control->findChild<QObject*>(QStringLiteral("sorvikanHoverActivation"),
                                                        Qt::FindDirectChildrenOnly)
                         : nullptr;
    // Only the constructor sets this object name, so a child found by it is taken to be a
    // HoverActivation.
    return static_cast<HoverActivation*>(found);
}

HoverActivation::HoverActivation(QWidget* control) : QObject(control), m_control(control) {
    setObjectName(QStringLiteral("sorvikanHoverActivation"));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { tryActivate(); });
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // A list's rows are drawn on its viewport, which receives the moves.
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName() == QLatin1String("qt_scrollarea_viewport")) {
            child->setMouseTracking(true);
            child->installEventFilter(this);
        }
    }
}

bool HoverActivation::eventFilter(QObject* watched, QEvent* event) {
    // Every move restarts the countdown, so activation waits until the mouse has rested for
    // kDelayMs. The event itself still passes through unchanged.
    if (event->type() == QEvent::MouseMove) m_timer->start();
    return QObject::eventFilter(watched, event);
}

bool HoverActivation::tryActivate() {
    m_timer->stop();
    // Nothing happens while another application is in front.
    if (!QApplication::focusWidget()) return false;
    const QPoint cursor = cursorSource() ? cursorSource()() : QCursor::pos();
    QWidget* frame = m_control->window();
    for (const QPointer<QWidget>& listed : windows()) {
        // Only the control's own top-level window counts, and only if it was entered.
        if (listed.isNull() || listed != frame) continue;
        // The control's rectangle in global coordinates, to match the global cursor position.
        const QRect area(m_control->mapToGlobal(QPoint(0, 0)), m_control->size());
        if (!area.contains(cursor)) continue;
        frame->activateWindow();
        m_control->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return false;
}

}  // namespace sorvikan::ui
