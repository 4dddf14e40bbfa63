/*
 * Keeps window placement in settings: edge rectangles, a show command and the progress dialog's
 * corner. loadPlacement clamps the stored rectangle against the parent's screen with screenMargin,
 * then moves the window and resizes only sizable ones; storePlacement writes the normal rectangle
 * of a shown, unminimised window plus a show command. fixDialogSize fixes a dialog's size from its
 * layout at a given width.
 */
#include "ui/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <climits>

#include "core/settings.h"

namespace sorvikan::ui {

int screenMargin() {
    // A menu bar is a line of the menu font with its frame; an empty probe bar may measure 0.
    const int menuBar = QFontMetrics(QApplication::font()).height() + 8;
    return 2 * menuBar;
}

QRect screenArea(const QWidget* near) {
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect keepOnScreen(QRect rect, const QRect& screen, int margin) {
    if (rect.left() > screen.right() + 1 - margin)
        rect.moveLeft(screen.right() + 1 - margin);
    else if (rect.left() + rect.width() < screen.left() + margin)
        rect.moveLeft(screen.left() + margin - rect.width());
    if (rect.top() > screen.bottom() + 1 - margin)
        rect.moveTop(screen.bottom() + 1 - margin);
    else if (rect.top() < screen.top())
        rect.moveTop(screen.top());
    return rect;
}

std::optional<QRect> readRect(const core::Settings& settings, const std::string& section,
                              const std::string& prefix) {
    const int left = settings.getInt(section, prefix + "Left", INT_MIN);
    const int top = settings.getInt(section, prefix + "Top", INT_MIN);
    const int right = settings.getInt(section, prefix + "Right", INT_MIN);
    const int bottom = settings.getInt(section, prefix + "Bottom", INT_MIN);
    if (left == INT_MIN || top == INT_MIN || right == INT_MIN || bottom == INT_MIN)
        return std::nullopt;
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

int loadPlacement(QWidget& window, const core::Settings& settings, const std::string& section,
                  bool sizable, int defaultShow) {
    if (auto stored = readRect(settings, section, "WndPos")) {
        QRect rect = *stored;
        // A window without a sizing border keeps its own size, so the clamp works on the size it
        // will really have.
        if (!sizable) rect.setSize(window.size());
        rect = keepOnScreen(rect, screenArea(window.parentWidget()), screenMargin());
        // The position is the frame's, the size the client area's, both ways.
        if (sizable) window.resize(rect.size());
        window.move(rect.topLeft());
    }
    return settings.getInt(section, "WndShowCmd", defaultShow);
}

int maximizedOrNormal(const QWidget& window) {
    return window.isMaximized() ? kShowMaximized : kShowNormal;
}

void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section,
                    std::optional<int> showCmd) {
    // A minimised window's position is not its place and an unshown window has none; the stored
    // rectangle then stays.
    const bool placed = window.testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                        window.testAttribute(Qt::WA_WState_Created) && !window.isMinimized();
    if (placed) {
        // A maximised window stores its restored rectangle, so the next start opens it at its
        // normal size.
        const QRect rect = window.isMaximized() ? window.normalGeometry()
                                                : QRect(window.pos(), window.geometry().size());
        writeRect(settings, section, "WndPos", rect);
    }
    // An explicit show command wins; otherwise visibility picks kShowShown or kShowHidden.
    settings.setInt(section, "WndShowCmd",
                    showCmd.value_or(window.isVisible() ? kShowShown : kShowHidden));
}

void fixDialogSize(QWidget& dialog, int width) {
    QLayout* layout = dialog.layout();
    int height = dialog.sizeHint().height();
    if (layout) {
        // Activating first brings the layout's hints up to date before they are read.
        layout->activate();
        // A layout whose height depends on its width is asked for the height at exactly this
        // width.
        if (layout->hasHeightForWidth())
            height = layout->totalHeightForWidth(width);
        else
            height = layout->totalSizeHint().height();
    }
    dialog.setFixedSize(width, height);
}

void restoreProgressPosition(QWidget& window, const core::Settings& settings) {
    const int left = settings.getInt("ProgressDlg", "PosLeft", 0);
    const int top = settings.getInt("ProgressDlg", "PosTop", 0);
    // The default 0 entries leave the window where it is; a left of 0 or less, or a top of exactly
    // 0, also keeps the current place.
    if (left > 0 && top != 0) window.move(left, top);
}

void storeProgressPosition(const QWidget& window, core::Settings& settings) {
    // The frame's corner is stored, matching move(), which places the frame of a top-level window.
    const QPoint at = window.frameGeometry().topLeft();
    settings.setInt("ProgressDlg", "PosLeft", at.x());
    settings.setInt("ProgressDlg", "PosTop", at.y());
}

}  // namespace sorvikan::ui
