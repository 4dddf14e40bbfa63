#pragma once

// Resting the mouse on a list inside a panel gives that list the keyboard focus without a click,
// as long as this program is the one in front. Only the windows entered here take part.

#include <QObject>
#include <QPoint>
#include <functional>

class QTimer;
class QWidget;

namespace sorvikan::ui {

class HoverActivation : public QObject {
public:
    static constexpr int kMaxWindows = 10;
    static constexpr int kDelayMs = 100;

    // Enters a top-level window; the eleventh and later are not taken (false).
    static bool enterWindow(QWidget* window);
    static void leaveWindow(QWidget* window);
    static void clearWindows();

    // The control gets its own one-shot timer, restarted by every mouse move over it.
    static HoverActivation* attach(QWidget* control);
    // The one attached to a control; nullptr when none.
    static HoverActivation* of(const QWidget* control);

    // What the timer does when it fires; true when the control was activated.
    bool tryActivate();
    QTimer& timer() { return *m_timer; }

    // Test seam: where the mouse cursor is, in global coordinates.
    static void setCursorSource(std::function<QPoint()> source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HoverActivation(QWidget* control);

    QWidget* m_control;
    QTimer* m_timer;
};

}  // namespace sorvikan::ui
