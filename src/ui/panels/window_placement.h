#pragma once

// Remembered window rectangles: read from and written to a settings section, and brought back
// onto the screen when read (a screen may have shrunk or gone since).

#include <QRect>
#include <optional>
#include <string>

#include "ui/dialogs/dialog_placement.h"  // screenMargin()

namespace sorvikan::core {
class Settings;
}

class QWidget;

namespace sorvikan::ui {

// The size stays; only an edge that left the screen moves back, by at most `margin` inside.
QRect keepOnScreen(QRect rect, const QRect& screen, int margin);
// The available area of the screen under `near` (the primary screen without one).
QRect screenArea(const QWidget* near = nullptr);

// "<prefix>Left", "Top", "Right", "Bottom"; nothing when an entry is missing or the rectangle is
// empty.
std::optional<QRect> readRect(const core::Settings& settings, const std::string& section,
                              const std::string& prefix);
void writeRect(core::Settings& settings, const std::string& section, const std::string& prefix,
               const QRect& rect);

}  // namespace sorvikan::ui

namespace sorvikan::ui {

// Windows with a remembered placement: "WndPosLeft", "WndPosTop", "WndPosRight", "WndPosBottom"
// and "WndShowCmd" (5 shown, 0 hidden). A window without a sizing border takes only the
// position. Returns the stored show command (defaultShow when none). A window that was never
// shown stores only its show command.
int loadPlacement(QWidget& window, const core::Settings& settings, const std::string& section,
                  bool sizable, int defaultShow = 5);
void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section);

}  // namespace sorvikan::ui
