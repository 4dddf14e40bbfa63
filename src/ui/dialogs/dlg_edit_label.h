#pragma once

// Names and colours of labels 1 to 5. The dialog edits a copy of the table; the document gets
// it only on OK.

#include <array>

#include "core/label_table.h"
#include "ui/dialogs/placed_dialog.h"

class QLineEdit;

namespace sorvikan::ui {

class ColourPickerBox;

class DlgEditLabel : public PlacedDialog {
public:
    static constexpr int kRows = 5;

    DlgEditLabel(const core::LabelTable& labels, core::Settings& settings,
                 QWidget* parent = nullptr);

    // number: 1 to 5.
    ColourPickerBox& picker(int number) {
        return *m_pickers.at(static_cast<std::size_t>(number - 1));
    }
    QLineEdit& nameField(int number) { return *m_names.at(static_cast<std::size_t>(number - 1)); }

    // "規定値に戻す": the copy becomes the default table; the dialog stays open.
    void restoreDefaults();
    // The edited table (after OK; before it, the copy as last loaded into the rows).
    const core::LabelTable& labels() const { return m_copy; }

    void accept() override;

    static QColor toQColor(std::int32_t bgr);
    static std::int32_t fromQColor(const QColor& colour);

private:
    void showRows();

    core::LabelTable m_copy;
    std::array<ColourPickerBox*, kRows> m_pickers{};
    std::array<QLineEdit*, kRows> m_names{};
};

}  // namespace sorvikan::ui
