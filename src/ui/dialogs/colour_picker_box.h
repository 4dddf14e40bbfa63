#pragma once

// A drop-down of twelve named colours and one custom colour, each entry a swatch and a name.
// Choosing the custom entry asks for a colour, starting at the present custom colour.

#include <QColor>
#include <QComboBox>
#include <functional>
#include <optional>

namespace sorvikan::ui {

class ColourPickerBox : public QComboBox {
public:
    static constexpr int kNamedCount = 12;
    static constexpr int kCustomIndex = kNamedCount;

    explicit ColourPickerBox(QWidget* parent = nullptr);

    // Selects the named entry of this colour, or makes it the custom colour and selects that.
    void setColour(const QColor& colour);
    QColor colour() const;
    QColor customColour() const { return m_custom; }
    void setCustomColour(const QColor& colour);

    // The text of an entry: its name, or "#RRGGBB" when it has none.
    static QString entryText(const QString& name, const QColor& colour);

    // Asks the user for a colour; none when cancelled. Tests replace it; an empty function
    // restores the system colour dialog.
    using Chooser = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
    static void setChooser(Chooser chooser);

    // What choosing the custom entry does (also reachable from tests without a mouse).
    void chooseCustom();

private:
    void showCustom();

    QColor m_custom{0, 0, 0};
};

}  // namespace sorvikan::ui
