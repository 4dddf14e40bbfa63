#pragma once

// The remembered placement of a dialog: "WndPosLeft", "WndPosTop", "WndPosRight", "WndPosBottom"
// (the normal rectangle, screen coordinates) and "WndShowCmd" in the dialog's own section,
// written when it closes. On loading, a missing entry keeps the current value, a window of fixed
// size takes only the position, and the window is pulled back onto the screen.

#include <QRect>
#include <string_view>

class QWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

void restorePlacement(QWidget& window, const core::Settings& settings, std::string_view section, bool sizable);
void storePlacement(const QWidget& window, core::Settings& settings, std::string_view section);

// Gives a dialog without a sizing border its size: the width given, the height its layout needs
// at that width (wrapped notes included).
void fixDialogSize(QWidget& dialog, int width);

// The rectangle moved (never resized) so that at least margin pixels of it stay reachable on a
// screen of the given size.
QRect keptOnScreen(QRect rect, QSize screen, int margin);

}  // namespace sorvikan::ui
