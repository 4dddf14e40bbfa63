/*
 * Keeps a QComboBox in step with a tools::HistoryComboBox, which holds the entries and their
 * storage. Before every load, save or clear, the box's current text is pushed into the history, so
 * the model works on what the user typed. Afterwards showHistory rebuilds the items from the
 * model. A box either owns its history through m_own or borrows one whose lifetime the caller
 * keeps.
 */
#include "ui/imports/keyword_history_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "ui/qt_text.h"

namespace sorvikan::ui::imports {

KeywordHistoryBox::KeywordHistoryBox(std::string ownerSection, QWidget* parent)
    : QComboBox(parent),
      m_own(std::make_unique<tools::HistoryComboBox>(std::move(ownerSection))),
      m_history(m_own.get()) {
    setUp();
}

KeywordHistoryBox::KeywordHistoryBox(tools::HistoryComboBox& history, QWidget* parent)
    : QComboBox(parent), m_history(&history) {
    setUp();
    // Only a borrowing box shows entries at once; an owning box shows them after load.
    showHistory();
}

void KeywordHistoryBox::setUp() {
    setEditable(true);
    // With NoInsert, Enter adds no item; only the history model decides the entries.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    lineEdit()->setMaxLength(kMaxLength);
}

void KeywordHistoryBox::setText(const QString& text) {
    setEditText(text);
}

void KeywordHistoryBox::load(const core::Settings& settings, bool showFirst) {
    m_history->setEditText(toEngine(currentText()));
    m_history->load(settings, showFirst);
    showHistory();
}

std::string KeywordHistoryBox::save(core::Settings& settings, bool addCurrent) {
    m_history->setEditText(toEngine(currentText()));
    std::string text = m_history->save(settings, addCurrent);
    showHistory();
    return text;
}

void KeywordHistoryBox::clearHistory() {
    m_history->setEditText(toEngine(currentText()));
    m_history->clear();
    showHistory();
}

void KeywordHistoryBox::showHistory() {
    // Blocks signals so that clearing, adding and reselecting items emit no change notifications.
    const QSignalBlocker blocker(this);
    // Read before the items change and put back at the end, because setCurrentIndex on an editable
    // box replaces the edit text.
    const QString edit = fromEngine(m_history->editText());
    clear();
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const std::string& entry : m_history->entries()) {
        const QString shown = fromEngine(entry);
        addItem(shown);
        widest = std::max(widest, metrics.horizontalAdvance(shown));
    }
    if (m_history->selected())
        setCurrentIndex(static_cast<int>(*m_history->selected()));
    else
        setCurrentIndex(-1);
    setEditText(edit);
    // The drop-down is as wide as its longest entry, never narrower than the box.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // For example, a widest entry of 300 pixels with a 17-pixel scroll bar gives 333, unless the
    // box itself is wider.
    view()->setMinimumWidth(std::max(width(), widest + scrollBar + 16));
}

}  // namespace sorvikan::ui::imports
