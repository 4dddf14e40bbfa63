#pragma once

// An editable drop-down that remembers the texts recently committed in it, newest first, in
// the settings section owner + "/HistoryComboBox" (NumItems, Item001 ...). The list rules live
// in tools::HistoryComboBox; this is its face.

#include <QComboBox>
#include <QStringList>
#include <memory>
#include <string>

#include "tools/history_combo_box.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class HistoryComboBox : public QComboBox {
public:
    explicit HistoryComboBox(std::string ownerSection,
                             std::size_t maxEntries = tools::HistoryComboBox::kDefaultEntries,
                             bool ignoreCase = true, QWidget* parent = nullptr);
    // A box over a history someone else keeps and stores (a form that owns its lists).
    explicit HistoryComboBox(tools::HistoryComboBox& history, QWidget* parent = nullptr);

    // What the keyword boxes take at most.
    static constexpr int kKeywordLimit = 200;
    // A keyword box: kKeywordLimit characters, about a dozen shown.
    void setKeywordStyle();

    // The keyword boxes take at most 200 characters; 0 leaves the edit field unlimited.
    void setEditLimit(int characters);

    // Appends the stored entries; with showFirst the edit field shows the newest one.
    void load(const core::Settings& settings, bool showFirst);
    // Puts the text on top of the list (an earlier entry equal but for letter case goes); the
    // edit field keeps what it shows.
    void add(const QString& text);
    // Stores the whole list, after adding the edit text when asked; returns the edit text.
    QString save(core::Settings& settings, bool addCurrent);
    // Empties the list and the drop-down; the owner then saves without adding.
    void clearHistory();

    void setText(const QString& text) { setEditText(text); }
    QString text() const { return currentText(); }
    const tools::HistoryComboBox& history() const { return *m_history; }
    // Shows the history's entries again (after the history changed behind the box), keeping
    // its edit text.
    void showHistory() { showEntries(); }

    QStringList entries() const;
    // The width the drop-down opens with: its longest entry plus a scroll bar, at least the box.
    int dropDownWidth() const;

    void showPopup() override;

private:
    void setUp();
    void showEntries();

    std::unique_ptr<tools::HistoryComboBox> m_own;
    tools::HistoryComboBox* m_history;
};

}  // namespace sorvikan::ui
