/*
 * Shows the gesture switch and a slider whose positions 3 to 30 stand for grid sizes ten times as
 * large, and reads both back for the caller. refresh keeps the pixel label, and whether the slider
 * and its labels can be used, in step with the two controls.
 */
#include "ui/gestures/dlg_mouse_gesture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text_table.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

DlgMouseGesture::DlgMouseGesture(bool enabled, int gridSize, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgMouseGesture"));
    setWindowTitle(QStringLiteral("マウスジェスチャの設定"));
    auto* column = new QVBoxLayout(this);

    m_enable = new QCheckBox(QStringLiteral("マウスジェスチャ機能を有効にする(&E)"), this);
    m_enable->setChecked(enabled);
    column->addWidget(m_enable);

    auto* group = new QGroupBox(QStringLiteral("感度(&S)"), this);
    auto* grid = new QGridLayout(group);
    m_slider = new QSlider(Qt::Horizontal, group);
    m_slider->setRange(kMinPosition, kMaxPosition);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickInterval(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setMinimumWidth(260);
    // Stored sizes are divided with truncation and then clamped: 155 gives position 15 (150
    // pixels), and 25 gives position 3 (30 pixels).
    m_slider->setValue(std::clamp(gridSize / 10, kMinPosition, kMaxPosition));
    m_sensitive = new QLabel(QStringLiteral("敏感"), group);
    m_insensitive = new QLabel(QStringLiteral("鈍感"), group);
    m_size = new QLabel(group);
    m_size->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_sensitive, 0, 0);
    grid->addWidget(m_slider, 0, 1);
    grid->addWidget(m_insensitive, 0, 2);
    grid->addWidget(m_size, 1, 1);
    column->addWidget(group);
    group->setFlat(false);
    // The group's title is the slider's mnemonic.
    group->setFocusProxy(m_slider);

    column->addWidget(okCancelButtons(*this));

    connect(m_enable, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(m_slider, &QSlider::valueChanged, this, [this] { refresh(); });
    // Runs once before the size is fixed, so the label already holds its text when the size hint
    // is measured.
    refresh();
    setFixedSize(sizeHint());
}

bool DlgMouseGesture::gestureEnabled() const {
    return m_enable->isChecked();
}

int DlgMouseGesture::gridSize() const {
    return m_slider->value() * 10;
}

// Follows the check box, because refresh enables the slider only while gestures are on.
bool DlgMouseGesture::sensitivityEnabled() const {
    return m_slider->isEnabled();
}

void DlgMouseGesture::refresh() {
    m_size->setText(fromEngine(core::textf(core::TextId::Pixels, gridSize())));
    // With gestures off, the sensitivity controls stay visible but cannot be used, and gridSize
    // still reads the slider's value.
    const bool on = gestureEnabled();
    for (QWidget* w : {static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_sensitive),
                       static_cast<QWidget*>(m_insensitive), static_cast<QWidget*>(m_size)})
        w->setEnabled(on);
}

}  // namespace sorvikan::ui
