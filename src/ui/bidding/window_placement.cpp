#include "ui/bidding/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "core/settings.h"

namespace sorvikan::ui {

namespace {

// Twice the height of a menu bar: enough of the title bar stays visible to drag the window back.
int screenMargin() { return 2 * (QFontMetrics(QApplication::font()).height() + 8); }

}  // namespace

void fixDialogSize(QWidget& dialog, int width) {
    QLayout* layout = dialog.layout();
    int height = dialog.sizeHint().height();
    if (layout) {
        layout->activate();
        if (layout->hasHeightForWidth()) height = layout->totalHeightForWidth(width);
        else height = layout->totalSizeHint().height();
    }
    dialog.setFixedSize(width, height);
}

QRect keptOnScreen(QRect rect, QSize screen, int margin) {
    if (rect.left() > screen.width() - margin) rect.moveLeft(screen.width() - margin);
    else if (rect.right() + 1 < margin) rect.moveRight(margin - 1);
    if (rect.top() > screen.height() - margin) rect.moveTop(screen.height() - margin);
    else if (rect.top() < 0) rect.moveTop(0);
    return rect;
}

// Left and top are the frame's corner (what move() takes); right and bottom add the client size,
// so that a stored placement comes back unchanged.
void restorePlacement(QWidget& window, const core::Settings& settings, std::string_view section, bool sizable) {
    const QPoint at = window.pos();
    const int left = settings.getInt(section, "WndPosLeft", at.x());
    const int top = settings.getInt(section, "WndPosTop", at.y());
    const int right = settings.getInt(section, "WndPosRight", left + window.width());
    const int bottom = settings.getInt(section, "WndPosBottom", top + window.height());
    QRect rect(left, top, window.width(), window.height());
    if (sizable && right > left && bottom > top) rect.setSize(QSize(right - left, bottom - top));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        rect = keptOnScreen(rect, screen->geometry().size(), screenMargin());
    if (sizable) window.resize(rect.size());
    window.move(rect.topLeft());
}

void storePlacement(const QWidget& window, core::Settings& settings, std::string_view section) {
    const QPoint at = window.pos();
    settings.setInt(section, "WndPosLeft", at.x());
    settings.setInt(section, "WndPosTop", at.y());
    settings.setInt(section, "WndPosRight", at.x() + window.width());
    settings.setInt(section, "WndPosBottom", at.y() + window.height());
    settings.setInt(section, "WndShowCmd", window.isMaximized() ? 3 : 1);
}

}  // namespace sorvikan::ui
