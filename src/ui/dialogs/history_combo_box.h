#pragma once

// An editable drop-down that remembers the texts recently committed in it, newest first, in
// the settings section owner + "/HistoryComboBox" (NumItems, Item001 ...). The list rules live
// in tools::HistoryComboBox; this is its face.

#include <QComboBox>
#include <QStringList>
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

    QStringList entries() const;
    // The width the drop-down opens with: its longest entry plus a scroll bar, at least the box.
    int dropDownWidth() const;

    void showPopup() override;

private:
    void showEntries();

    tools::HistoryComboBox m_history;
};

}  // namespace sorvikan::ui
