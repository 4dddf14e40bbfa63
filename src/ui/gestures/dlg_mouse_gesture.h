#pragma once

// "マウスジェスチャの設定": whether gestures are on, and how far the pointer must travel for one
// letter (the grid size, 30 to 300 pixels in steps of 10).

#include <QDialog>

class QCheckBox;
class QLabel;
class QSlider;

namespace sorvikan::ui {

class DlgMouseGesture : public QDialog {
public:
    static constexpr int kMinPosition = 3;
    static constexpr int kMaxPosition = 30;

    DlgMouseGesture(bool enabled, int gridSize, QWidget* parent = nullptr);

    bool gestureEnabled() const;
    // The slider position times ten.
    int gridSize() const;

    QCheckBox& enableBox() { return *m_enable; }
    QSlider& slider() { return *m_slider; }
    QLabel& sizeLabel() { return *m_size; }
    bool sensitivityEnabled() const;

private:
    // Re-reads both controls: the size text and which controls can be used.
    void refresh();

    QCheckBox* m_enable = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_sensitive = nullptr;
    QLabel* m_insensitive = nullptr;
};

}  // namespace sorvikan::ui
