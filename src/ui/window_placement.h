#pragma once

// Remembered window places. A rectangle is stored as "<prefix>Left", "Top", "Right", "Bottom"
// (screen coordinates, right and bottom exclusive); a window's own placement is the rectangle
// "WndPos..." plus "WndShowCmd" in the window's section. Read back, a rectangle is pulled onto
// the screen: a screen may have shrunk or gone since it was stored.

#include <QRect>
#include <optional>
#include <string>

class QWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

// The values "WndShowCmd" takes.
inline constexpr int kShowHidden = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowShown = 5;

// How much of a window stays reachable on screen: twice the height of a menu bar, enough of the
// title bar to drag the window back.
int screenMargin();
// The available area of the screen under `near` (the primary screen without one).
QRect screenArea(const QWidget* near = nullptr);

// The rectangle moved (never resized) so that at least `margin` pixels of it stay on `screen`:
// first horizontally (the left edge, else the right edge), then the top.
QRect keepOnScreen(QRect rect, const QRect& screen, int margin);

// Nothing when an entry is missing or the rectangle is empty.
std::optional<QRect> readRect(const core::Settings& settings, const std::string& section,
                              const std::string& prefix);
void writeRect(core::Settings& settings, const std::string& section, const std::string& prefix,
               const QRect& rect);

// Moves the window to its stored place, kept on screen; a sizable window takes the stored size
// too, one without a sizing border only the position. With nothing stored the window stays where
// it is. Returns the stored show command (defaultShow when none).
int loadPlacement(QWidget& window, const core::Settings& settings, const std::string& section,
                  bool sizable, int defaultShow = kShowShown);
// Stores the window's normal rectangle and the show command; none given: kShowShown while the
// window is visible, kShowHidden when not. A window never shown, or minimised, has no place of
// its own: the stored rectangle stays.
void storePlacement(const QWidget& window, core::Settings& settings, const std::string& section,
                    std::optional<int> showCmd = std::nullopt);
// kShowMaximized or kShowNormal.
int maximizedOrNormal(const QWidget& window);

// Gives a dialog without a sizing border its size: the width given, the height its layout needs
// at that width (wrapped notes included).
void fixDialogSize(QWidget& dialog, int width);

// The progress windows share one remembered position: "PosLeft" and "PosTop" in "ProgressDlg",
// taken only when PosLeft is above 0 and PosTop is not 0.
void restoreProgressPosition(QWidget& window, const core::Settings& settings);
void storeProgressPosition(const QWidget& window, core::Settings& settings);

}  // namespace sorvikan::ui
