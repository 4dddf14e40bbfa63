#pragma once

// Remembered placement of a resizable dialog: "WndPosLeft", "WndPosTop", "WndPosRight",
// "WndPosBottom" and "WndShowCmd" in the dialog's own section, kept on screen when read back.

#include <string>

class QWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui::imports {

// A missing entry keeps the window's current value; the size is never changed by the
// on-screen rule, only the position.
void restorePlacement(QWidget& window, const core::Settings& settings, const std::string& section);
void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section);

// The progress windows share one remembered position: "PosLeft" and "PosTop" in "ProgressDlg",
// taken only when PosLeft is above 0 and PosTop is not 0.
void restoreProgressPosition(QWidget& window, const core::Settings& settings);
void storeProgressPosition(const QWidget& window, core::Settings& settings);

}  // namespace sorvikan::ui::imports
