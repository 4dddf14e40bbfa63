/*
 * Saves and restores a window's geometry in a settings section, plus one position shared by the
 * progress windows. The geometry is kept as four edges, so width is right minus left.
 * restorePlacement reads each edge, falling back to the window's current geometry for any missing
 * entry. It refuses an empty or inverted rectangle and then pulls the position back onto the
 * primary screen. storePlacement writes the normal geometry, so a maximized window stores its
 * restored size, and it writes a show state beside it.
 */
#include "ui/imports/dialog_placement.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include "core/settings.h"

namespace sorvikan::ui::imports {

void restorePlacement(QWidget& window, const core::Settings& settings, const std::string& section) {
    QRect rect = window.geometry();
    const int left = settings.getInt(section, "WndPosLeft", rect.left());
    const int top = settings.getInt(section, "WndPosTop", rect.top());
    const int right = settings.getInt(section, "WndPosRight", rect.left() + rect.width());
    const int bottom = settings.getInt(section, "WndPosBottom", rect.top() + rect.height());
    // A stored rectangle of zero or negative size leaves the window as it is. Example: left 300
    // and right 300 give width 0, so nothing is applied.
    if (right <= left || bottom <= top) return;
    rect = QRect(left, top, right - left, bottom - top);
    // Without a primary screen the stored rectangle is applied without any clamping.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Twice a menu bar's height of the window stays reachable on screen.
        const int margin = 2 * QMenuBar().sizeHint().height();
        const QRect area = screen->geometry();
        // Only the position moves, never the size, and the check uses the screen's width and
        // height. Example with margin 40 on a 1920-wide screen: left 2000 moves to 1880; a right
        // edge at 10 moves to 40.
        if (rect.left() > area.width() - margin)
            rect.moveLeft(area.width() - margin);
        else if (rect.right() < margin)
            rect.moveRight(margin);
        // Only the top edge is clamped, down to 0 at least and up to height minus margin; the
        // bottom edge may still lie off screen.
        if (rect.top() > area.height() - margin)
            rect.moveTop(area.height() - margin);
        else if (rect.top() < 0)
            rect.moveTop(0);
    }
    window.setGeometry(rect);
}

void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section) {
    // normalGeometry is the size the window returns to when it leaves the maximized state, so a
    // maximized window stores that size and not the full screen.
    const QRect rect =
        window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    settings.setInt(section, "WndPosLeft", rect.left());
    settings.setInt(section, "WndPosTop", rect.top());
    // Stored one past QRect::right(), and restorePlacement subtracts left again, so width and
    // height survive the round trip unchanged.
    settings.setInt(section, "WndPosRight", rect.left() + rect.width());
    settings.setInt(section, "WndPosBottom", rect.top() + rect.height());
    // 3 marks a maximized window and 1 any other; restorePlacement does not read this entry.
    settings.setInt(section, "WndShowCmd", window.isMaximized() ? 3 : 1);
}

void restoreProgressPosition(QWidget& window, const core::Settings& settings) {
    const int left = settings.getInt("ProgressDlg", "PosLeft", 0);
    const int top = settings.getInt("ProgressDlg", "PosTop", 0);
    // The position is applied only when PosLeft is positive and PosTop is non-zero, so a negative
    // top is accepted. Example: (0, 50) and (120, 0) are both ignored.
    if (left > 0 && top != 0) window.move(left, top);
}

void storeProgressPosition(const QWidget& window, core::Settings& settings) {
    settings.setInt("ProgressDlg", "PosLeft", window.x());
    settings.setInt("ProgressDlg", "PosTop", window.y());
}

}  // namespace sorvikan::ui::imports
