/*
 * Edits label colours and names on a copy of the label table. showRows fills the five rows from
 * the copy, falling back to the default table for each number the copy lacks. restoreDefaults
 * replaces the copy and refills the rows. accept rebuilds the copy from the rows, keeping the
 * table's own order and any entries outside 1 to 5, then closes. Colours are packed integers with
 * red in the lowest byte, converted by toQColor and fromQColor.
 */
#include "ui/dialogs/dlg_edit_label.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/dialogs/colour_picker_box.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

// Red comes from bits 0 to 7, green from 8 to 15 and blue from 16 to 23; higher bits are ignored.
// So 0x0000FF gives pure red.
QColor DlgEditLabel::toQColor(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

std::int32_t DlgEditLabel::fromQColor(const QColor& colour) {
    // toRgb lets a colour held in another spec be read as red, green and blue components.
    const QColor rgb = colour.toRgb();
    return core::LabelTable::rgb(rgb.red(), rgb.green(), rgb.blue());
}

DlgEditLabel::DlgEditLabel(const core::LabelTable& labels, core::Settings& settings,
                           QWidget* parent)
    : PlacedDialog(settings, "DlgEditLabel", Placement::WindowRect, parent), m_copy(labels) {
    setWindowTitle(QStringLiteral("ラベル"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    for (int i = 0; i < kRows; ++i) {
        // The & makes the digit a mnemonic, and the buddy sends it to the picker, so Alt+1 focuses
        // the first row's colour.
        auto* number = new QLabel(QStringLiteral("&%1.").arg(i + 1), this);
        m_pickers[static_cast<std::size_t>(i)] = new ColourPickerBox(this);
        m_names[static_cast<std::size_t>(i)] = new QLineEdit(this);
        m_names[static_cast<std::size_t>(i)]->setMinimumWidth(200);
        number->setBuddy(m_pickers[static_cast<std::size_t>(i)]);
        rows->addWidget(number, i, 0);
        rows->addWidget(m_pickers[static_cast<std::size_t>(i)], i, 1);
        rows->addWidget(m_names[static_cast<std::size_t>(i)], i, 2);
    }
    layout->addLayout(rows);
    auto* bottom = new QHBoxLayout;
    auto* defaults = new QPushButton(QStringLiteral("規定値に戻す(&D)"), this);
    connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    bottom->addWidget(defaults);
    bottom->addStretch();
    bottom->addWidget(okCancelButtons(*this));
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    showRows();
}

void DlgEditLabel::showRows() {
    const core::LabelTable fallback = core::LabelTable::defaults();
    for (int number = 1; number <= kRows; ++number) {
        const core::LabelDef* label = m_copy.find(number);
        // A list file may carry fewer labels; the row then starts from the default one.
        if (!label) label = fallback.find(number);
        // A number found in neither table shows black with an empty name.
        picker(number).setColour(label ? toQColor(label->Colour) : QColor(0, 0, 0));
        nameField(number).setText(label ? fromEngine(label->Name) : QString());
    }
}

void DlgEditLabel::restoreDefaults() {
    m_copy = core::LabelTable::defaults();
    showRows();
}

void DlgEditLabel::accept() {
    auto fromRow = [this](std::int32_t number) {
        return core::LabelDef{number, fromQColor(picker(number).colour()),
                              toEngine(nameField(number).text())};
    };
    std::vector<core::LabelDef> edited;
    // Indexed by label number, so it has kRows + 1 slots and slot 0 is unused.
    bool seen[kRows + 1] = {};
    for (const core::LabelDef& label : m_copy) {
        // Only the first entry for a number takes the row's values. A duplicate, or a number
        // outside 1 to 5, is copied as it was.
        if (label.Number >= 1 && label.Number <= kRows && !seen[label.Number]) {
            seen[label.Number] = true;
            edited.push_back(fromRow(label.Number));
        } else {
            edited.push_back(label);
        }
    }
    // Rows whose label the table lacked join it in number order.
    for (int number = 1; number <= kRows; ++number) {
        if (seen[number]) continue;
        // The new entry goes before the first entry with a greater number. A table of 1, 2, 4
        // missing 3 becomes 1, 2, 3, 4. A missing 5 with nothing greater is appended.
        auto at = std::find_if(edited.begin(), edited.end(), [number](const core::LabelDef& label) {
            return label.Number > number;
        });
        edited.insert(at, fromRow(number));
    }
    m_copy.clear();
    for (core::LabelDef& label : edited) m_copy.append(std::move(label));
    PlacedDialog::accept();
}

}  // namespace sorvikan::ui
