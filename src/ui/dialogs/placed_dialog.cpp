/*
 * Places each dialog the first time it is shown, and stores its place when the program hides it.
 * The first show centres the dialog over its owner's window. Then, by placement kind, it loads a
 * stored window rectangle, moves to a stored top-left kept on screen, or stays centred. Later
 * shows keep the place the dialog already has.
 */
#include "ui/dialogs/placed_dialog.h"

#include <QShowEvent>

#include "core/settings.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

PlacedDialog::PlacedDialog(core::Settings& settings, std::string section, Placement placement,
                           QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_section(std::move(section)),
      m_placement(placement) {}

void PlacedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_placed also guards storing, so a dialog hidden before it was ever shown stores nothing.
    if (m_placed) return;
    m_placed = true;
    if (QWidget* owner = parentWidget()) {
        const QRect over = owner->window()->frameGeometry();
        QRect own = frameGeometry();
        own.moveCenter(over.center());
        move(own.topLeft());
    }
    restorePlacement();
}

void PlacedDialog::hideEvent(QHideEvent* event) {
    // Spontaneous hides, such as minimising by the window system, are not stored; only hides
    // caused by the program are.
    if (m_placed && !event->spontaneous()) storePlacement();
    QDialog::hideEvent(event);
}

void PlacedDialog::restorePlacement() {
    switch (m_placement) {
        case Placement::None:
            return;
        case Placement::WindowRect:
            ui::loadPlacement(*this, m_settings, m_section, false);
            return;
        case Placement::TopLeftOnly: {
            const QRect frame = frameGeometry();
            // The centred position serves as the default, so a section without stored values
            // leaves the dialog centred, still kept on screen.
            const QPoint stored(m_settings.getInt(m_section, "WindowPositionX", frame.x()),
                                m_settings.getInt(m_section, "WindowPositionY", frame.y()));
            move(keepOnScreen(QRect(stored, frame.size()), screenArea(parentWidget()),
                              screenMargin())
                     .topLeft());
            return;
        }
    }
}

void PlacedDialog::storePlacement() {
    switch (m_placement) {
        case Placement::None:
            return;
        case Placement::WindowRect:
            ui::storePlacement(*this, m_settings, m_section, kShowShown);
            return;
        case Placement::TopLeftOnly: {
            const QPoint at = frameGeometry().topLeft();
            m_settings.setInt(m_section, "WindowPositionX", at.x());
            m_settings.setInt(m_section, "WindowPositionY", at.y());
            return;
        }
    }
}

}  // namespace sorvikan::ui
