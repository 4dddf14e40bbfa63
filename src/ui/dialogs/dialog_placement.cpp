/*
 * Places dialogs on screen and remembers where they were. On its first show a PlacedDialog centres
 * itself over its owner's top-level window. A position saved under its settings section then
 * overrides that centre, clamped by keepOnScreen so part of the frame stays reachable. When the
 * program itself hides the dialog, the frame is written back to the same section. The Placement
 * given at construction picks one of two key layouts, or no saving at all. screenMargin sizes the
 * clamp from the application font.
 */
#include "ui/dialogs/dialog_placement.h"

#include <QApplication>
#include <QFontMetrics>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>

#include "core/settings.h"

namespace sorvikan::ui {

// Worked example with a 1920-wide screen and a margin of 48. A frame at x=1900 is past 1872, so it
// moves to 1872 and 48 pixels stay visible. A frame at x=-400 with width 300 has its right edge at
// -100, which is below 48, so it moves to -252 and its right edge lands at 48. Vertically only the
// top edge is held between 0 and h - margin.
QRect keepOnScreen(QRect rect, QSize screen, int margin) {
    const int w = screen.width();
    const int h = screen.height();
    // Right and bottom as exclusive edges, as the stored rectangle keeps them.
    const int right = rect.x() + rect.width();
    if (rect.x() > w - margin) {
        rect.moveLeft(w - margin);
    } else if (right < margin) {
        rect.moveLeft(margin - rect.width());
    }
    if (rect.y() > h - margin) {
        rect.moveTop(h - margin);
    } else if (rect.y() < 0) {
        rect.moveTop(0);
    }
    return rect;
}

// Twice the estimated menu bar height; a font 16 pixels high gives 24 per bar and a margin of 48.
int screenMargin() {
    // A menu bar is a line of the menu font with its frame; an empty probe bar may measure 0.
    const int menuBar = QFontMetrics(QApplication::font()).height() + 8;
    return 2 * menuBar;
}

PlacedDialog::PlacedDialog(core::Settings& settings, std::string section, Placement placement, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_section(std::move(section)), m_placement(placement) {}

// The base runs first. m_placed makes only the first show centre and restore, so later shows keep
// wherever the dialog was left.
void PlacedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    if (QWidget* owner = parentWidget()) {
        const QRect over = owner->window()->frameGeometry();
        QRect own = frameGeometry();
        own.moveCenter(over.center());
        move(own.topLeft());
    }
    // Restoring after centring lets the centred position serve as the default for any key the
    // settings lack. Placement::None keeps the centre as it is.
    restorePlacement();
}

void PlacedDialog::hideEvent(QHideEvent* event) {
    // Only a dialog that was placed is saved, and only on hides the application caused, such as
    // accept or reject. Spontaneous hides come from the window system and are ignored.
    if (m_placed && !event->spontaneous()) storePlacement();
    QDialog::hideEvent(event);
}

void PlacedDialog::restorePlacement() {
    const QRect frame = frameGeometry();
    int left = frame.x();
    int top = frame.y();
    switch (m_placement) {
    case Placement::None: return;
    case Placement::WindowRect:
        // The current frame is passed as each default, so a missing key leaves that coordinate
        // where showEvent put it.
        left = m_settings.getInt(m_section, "WndPosLeft", left);
        top = m_settings.getInt(m_section, "WndPosTop", top);
        break;
    case Placement::TopLeftOnly:
        left = m_settings.getInt(m_section, "WindowPositionX", left);
        top = m_settings.getInt(m_section, "WindowPositionY", top);
        break;
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the area is made just large enough to hold the current frame.
    const QSize area = screen ? screen->geometry().size() : QSize(frame.right() + 1, frame.bottom() + 1);
    const QRect kept = keepOnScreen(QRect(QPoint(left, top), frame.size()), area, screenMargin());
    move(kept.topLeft());
}

void PlacedDialog::storePlacement() {
    const QRect frame = frameGeometry();
    switch (m_placement) {
    case Placement::None: return;
    case Placement::WindowRect:
        m_settings.setInt(m_section, "WndPosLeft", frame.x());
        m_settings.setInt(m_section, "WndPosTop", frame.y());
        // Right and bottom are stored as exclusive edges (x + width), the form keepOnScreen also
        // uses.
        m_settings.setInt(m_section, "WndPosRight", frame.x() + frame.width());
        m_settings.setInt(m_section, "WndPosBottom", frame.y() + frame.height());
        m_settings.setInt(m_section, "WndShowCmd", 5);
        return;
    case Placement::TopLeftOnly:
        m_settings.setInt(m_section, "WindowPositionX", frame.x());
        m_settings.setInt(m_section, "WindowPositionY", frame.y());
        return;
    }
}

}  // namespace sorvikan::ui
