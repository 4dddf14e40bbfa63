#pragma once

// A check box whose long text wraps onto further lines instead of being cut off: the box with
// the text beside it as a word-wrapped label; a click on the text ticks the box, as on a plain
// check box.

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace sorvikan::ui {

class WrappedCheckBox : public QWidget {
public:
    WrappedCheckBox(const QString& text, QWidget* parent = nullptr);

    QCheckBox& box() { return *m_box; }
    QLabel& label() { return *m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_box = nullptr;
    QLabel* m_label = nullptr;
};

}  // namespace sorvikan::ui
