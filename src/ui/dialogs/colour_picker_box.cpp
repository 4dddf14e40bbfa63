/*
 * A combo box whose first twelve items carry fixed colours and whose last item, at kCustomIndex,
 * carries the custom colour. Each item's data holds its QColor, and colour() and setColour() read
 * it back from there. The custom colour is asked for through a replaceable static chooser, or
 * through the system colour dialog when no chooser is set.
 */
#include "ui/dialogs/colour_picker_box.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "ui/qt_text.h"

namespace sorvikan::ui {
namespace {

struct NamedColour {
    const char* name;  // UTF-8
    int r, g, b;
};

// The array size is kNamedCount. A thirteenth entry would fail to compile; a missing entry would
// be zero-filled, so it would show black with the text "#000000" from entryText.
constexpr NamedColour kColours[ColourPickerBox::kNamedCount] = {
    {"赤", 255, 0, 0},
    {"茶", 160, 82, 45},
    {"オリーブ", 128, 128, 0},
    {"オレンジ", 255, 153, 0},
    {"黄", 255, 255, 0},
    {"緑", 0, 153, 0},
    {"スカイブルー", 0, 191, 255},
    {"ロイヤルブルー", 65, 105, 225},
    {"スレートブルー", 123, 104, 238},
    {"青", 51, 51, 255},
    {"紫", 163, 51, 153},
    {"ピンク", 255, 0, 255},
};

// One chooser shared by every box. It starts empty, which means the system dialog is used.
ColourPickerBox::Chooser& chooser() {
    static ColourPickerBox::Chooser instance;
    return instance;
}

QIcon swatch(const QColor& colour) {
    QPixmap pixmap(28, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(colour);
    // The rectangle ends at width - 1 and height - 1 so that its outline stays inside the 28×14
    // pixmap, which matches the icon size.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ColourPickerBox::ColourPickerBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(28, 14));
    for (const NamedColour& entry : kColours) {
        const QColor colour(entry.r, entry.g, entry.b);
        addItem(swatch(colour), entryText(QString::fromUtf8(entry.name), colour), colour);
    }
    // Added last, this item's index equals kNamedCount, which is kCustomIndex. It starts as black.
    addItem(swatch(m_custom), uiText(core::TextId::OtherColour), m_custom);
    // activated fires only on the user's own choice, not on setCurrentIndex, so setColour() never
    // opens the dialog.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == kCustomIndex) chooseCustom();
    });
}

QString ColourPickerBox::entryText(const QString& name, const QColor& colour) {
    if (!name.isEmpty()) return name;
    return QString::asprintf("#%02X%02X%02X", colour.red(), colour.green(), colour.blue());
}

void ColourPickerBox::setChooser(Chooser replacement) {
    chooser() = std::move(replacement);
}

void ColourPickerBox::setColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    for (int i = 0; i < kNamedCount; ++i) {
        // rgb() compares red, green and blue only. For example, QColor(0, 153, 0) matches item 5.
        if (itemData(i).value<QColor>().rgb() == rgb.rgb()) {
            setCurrentIndex(i);
            return;
        }
    }
    setCustomColour(rgb);
    setCurrentIndex(kCustomIndex);
}

QColor ColourPickerBox::colour() const {
    const int index = currentIndex();
    // With no selection, the box reports black.
    return index < 0 ? QColor(0, 0, 0) : itemData(index).value<QColor>();
}

void ColourPickerBox::setCustomColour(const QColor& colour) {
    m_custom = colour.toRgb();
    showCustom();
}

void ColourPickerBox::showCustom() {
    setItemIcon(kCustomIndex, swatch(m_custom));
    setItemData(kCustomIndex, m_custom);
}

void ColourPickerBox::chooseCustom() {
    std::optional<QColor> picked;
    if (chooser()) {
        picked = chooser()(m_custom, this);
    } else if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        // (On the offscreen platform nobody could answer the system dialog.)
        const QColor chosen = QColorDialog::getColor(m_custom, this);
        if (chosen.isValid()) picked = chosen;
    }
    // A cancelled or invalid pick leaves the custom colour unchanged.
    if (picked && picked->isValid()) setCustomColour(*picked);
    // The box returns to the custom entry even after a cancel, showing the previous custom colour.
    setCurrentIndex(kCustomIndex);
}

}  // namespace sorvikan::ui
