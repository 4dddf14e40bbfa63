/*
 * Stores window rectangles in a settings section as four edge entries and reads them back onto the
 * screen. loadPlacement reads the rectangle, clamps it with keepOnScreen against the screen under
 * the parent, then moves the window and resizes only sizable ones; storePlacement writes the
 * rectangle only for a shown window, and always a show command.
 */
#include "ui/panels/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>

#include "core/settings.h"

namespace sorvikan::ui {

QRect keepOnScreen(QRect rect, const QRect& screen, int margin) {
    // The left edge may sit at most `margin` short of the screen's right edge: on a 1920-wide
    // screen at 0 with margin 48, a left of 2000 becomes 1872.
    if (rect.left() > screen.right() + 1 - margin)
        rect.moveLeft(screen.right() + 1 - margin);
    else if (rect.left() + rect.width() < screen.left() + margin)
        rect.moveLeft(screen.left() + margin - rect.width());
    // Vertically only the bottom keeps a margin; a top above the screen moves straight to the
    // screen's top.
    if (rect.top() > screen.bottom() + 1 - margin)
        rect.moveTop(screen.bottom() + 1 - margin);
    else if (rect.top() < screen.top())
        rect.moveTop(screen.top());
    return rect;
}

QRect screenArea(const QWidget* near) {
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is a fixed 1024 by 768 at the origin.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

std::optional<QRect> readRect(const core::Settings& settings, const std::string& section,
                              const std::string& prefix) {
    // INT_MIN marks a missing entry, so a stored INT_MIN edge also reads as missing.
    const int left = settings.getInt(section, prefix + "Left", INT_MIN);
    const int top = settings.getInt(section, prefix + "Top", INT_MIN);
    const int right = settings.getInt(section, prefix + "Right", INT_MIN);
    const int bottom = settings.getInt(section, prefix + "Bottom", INT_MIN);
    if (left == INT_MIN || top == INT_MIN || right == INT_MIN || bottom == INT_MIN)
        return std::nullopt;
    // Right and Bottom are exclusive: Left 100 and Right 900 give width 800; a zero or negative
    // width or height is refused.
    if (right <= left || bottom <= top) return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

void writeRect(core::Settings& settings, const std::string& section, const std::string& prefix,
               const QRect& rect) {
    settings.setInt(section, prefix + "Left", rect.left());
    settings.setInt(section, prefix + "Top", rect.top());
    settings.setInt(section, prefix + "Right", rect.left() + rect.width());
    settings.setInt(section, prefix + "Bottom", rect.top() + rect.height());
}

}  // namespace sorvikan::ui

namespace sorvikan::ui {

int loadPlacement(QWidget& window, const core::Settings& settings, const std::string& section,
                  bool sizable, int defaultShow) {
    if (auto stored = readRect(settings, section, "WndPos")) {
        const QRect rect = keepOnScreen(*stored, screenArea(window.parentWidget()), screenMargin());
        // The position is the frame's, the size the client area's, both ways.
        if (sizable) window.resize(rect.size());
        window.move(rect.topLeft());
    }
    return settings.getInt(section, "WndShowCmd", defaultShow);
}

void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section) {
    // A window never shown has no place of its own yet; the stored one stays.
    if (window.testAttribute(Qt::WA_WState_ExplicitShowHide) &&
        window.testAttribute(Qt::WA_WState_Created))
        writeRect(settings, section, "WndPos", QRect(window.pos(), window.geometry().size()));
    settings.setInt(section, "WndShowCmd", window.isVisible() ? 5 : 0);
}

}  // namespace sorvikan::ui
