#pragma once

// "処理中..." while the list is searched: the counter, the bar and "中断", which stops the
// search between two auctions. The main window is disabled while it is up.

#include <QDialog>

#include "tools/document_search.h"

class QLabel;
class QProgressBar;

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class SearchProgressWindow : public QDialog, public tools::SearchProgress {
public:
    // owner is disabled until the window goes.
    // settings, when given, keeps the window's position.
    explicit SearchProgressWindow(QWidget* owner, core::Settings* settings = nullptr);
    ~SearchProgressWindow() override;

    bool step(int index, int total, int hits) override;
    QString counterText() const;
    void interrupt() { m_interrupted = true; }

private:
    QWidget* m_owner;
    core::Settings* m_settings;
    QLabel* m_counter = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_interrupted = false;
};

}  // namespace sorvikan::ui
