#pragma once

// Where the program's small dialogs open: centred over their owner, then at the place they were
// last closed, kept reachable on the present screen. Dialogs whose size is fixed take only the
// stored position.

#include <QDialog>
#include <string>

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class PlacedDialog : public QDialog {
public:
    enum class Placement {
        None,         // opens centred every time
        WindowRect,   // "WndPosLeft" ... "WndShowCmd" in the section
        TopLeftOnly,  // "WindowPositionX", "WindowPositionY" in the section
    };

    PlacedDialog(core::Settings& settings, std::string section, Placement placement,
                 QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    core::Settings& m_settings;

private:
    void restorePlacement();
    void storePlacement();

    std::string m_section;
    Placement m_placement;
    bool m_placed = false;
};

}  // namespace sorvikan::ui
