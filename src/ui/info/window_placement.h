#pragma once

// The remembered placement of a dialog: "WndPosLeft", "WndPosTop", "WndPosRight",
// "WndPosBottom" (the normal rectangle on screen) and "WndShowCmd" in the dialog's own section.

#include <QRect>
#include <QSize>
#include <string>

#include "ui/bidding/window_placement.h"

class QWidget;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class WindowPlacement {
public:
    WindowPlacement(core::Settings& settings, std::string section)
        : m_settings(settings), m_section(std::move(section)) {}

    // A missing value keeps the window's own; a window without a sizing border takes only the
    // position.
    void restore(QWidget& window, bool sizable) const;
    // Not while minimised: the placement stored before stays.
    void save(const QWidget& window) const;

private:
    core::Settings& m_settings;
    std::string m_section;
};

}  // namespace sorvikan::ui
