#pragma once

// An editable drop-down of keyword texts with its remembered history: the widget side of
// tools::HistoryComboBox, which keeps the list rules and the settings layout.

#include <QComboBox>
#include <memory>
#include <string>

#include "tools/history_combo_box.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui::imports {

class KeywordHistoryBox : public QComboBox {
public:
    // The keyword boxes take at most 200 characters.
    static constexpr int kMaxLength = 200;

    // A box with a history of its own in the owner's section.
    KeywordHistoryBox(std::string ownerSection, QWidget* parent = nullptr);
    // A box over a history someone else keeps and stores (the search dialog's form).
    KeywordHistoryBox(tools::HistoryComboBox& history, QWidget* parent = nullptr);

    // The history from the settings; with showFirst the box shows its newest entry.
    void load(const core::Settings& settings, bool showFirst);
    // Stores the history, after putting the current text on top when asked; returns the text
    // (CP932).
    std::string save(core::Settings& settings, bool addCurrent);
    void clearHistory();

    void setText(const QString& text);
    QString text() const { return currentText(); }
    const tools::HistoryComboBox& history() const { return *m_history; }
    // Shows the history's entries again, keeping its edit text.
    void showHistory();

private:
    void setUp();

    std::unique_ptr<tools::HistoryComboBox> m_own;
    tools::HistoryComboBox* m_history;
};

}  // namespace sorvikan::ui::imports
