/*
 * Restores and saves a window's normal rectangle and maximised state as integers in one section of
 * the settings. restore reads each edge with the window's current geometry as the default. It
 * keeps the result on the primary screen and applies the maximised state only after that. save
 * writes the normal rectangle even when the window is maximised, so the next restore has a size to
 * return to.
 */
#include "ui/info/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "core/settings.h"

namespace sorvikan::ui {

namespace {

constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
constexpr int kShowDefault = 5;

}  // namespace

void WindowPlacement::restore(QWidget& window, bool sizable) const {
    QRect rect = window.geometry();
    auto read = [this](const char* key, int current) {
        return m_settings.getInt(m_section, key, current);
    };
    const int left = read("WndPosLeft", rect.left());
    const int top = read("WndPosTop", rect.top());
    // Right and bottom are stored exclusive: a window at x 100 with width 400 has right() 499 and
    // is saved as 500, so right - left gives back 400.
    const int right = read("WndPosRight", rect.right() + 1);
    const int bottom = read("WndPosBottom", rect.bottom() + 1);
    if (sizable && right > left && bottom > top)
        rect = QRect(left, top, right - left, bottom - top);
    else
        rect.moveTo(left, top);
    // This size applies only when there is no primary screen.
    QSize screen(1280, 1024);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();
    const int menuHeight = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The margin passed is twice the title-bar height.
    rect = keptOnScreen(rect, screen, 2 * menuHeight);
    window.setGeometry(rect);
    // Maximising after setGeometry leaves the restored rectangle as the geometry the window
    // returns to.
    if (sizable && read("WndShowCmd", kShowDefault) == kShowMaximized)
        window.setWindowState(Qt::WindowMaximized);
}

void WindowPlacement::save(const QWidget& window) const {
    if (window.isMinimized()) return;
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    m_settings.setInt(m_section, "WndPosLeft", normal.left());
    m_settings.setInt(m_section, "WndPosTop", normal.top());
    m_settings.setInt(m_section, "WndPosRight", normal.right() + 1);
    m_settings.setInt(m_section, "WndPosBottom", normal.bottom() + 1);
    m_settings.setInt(m_section, "WndShowCmd", window.isMaximized() ? kShowMaximized : kShowNormal);
}

}  // namespace sorvikan::ui
