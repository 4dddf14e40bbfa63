/*
 * Shows a tools::HistoryComboBox list in an editable QComboBox; the history is either owned by the
 * box or borrowed from a form. Each operation first copies the visible edit text into the history
 * and then lets the history change. showEntries then rebuilds the drop-down from the history's
 * entries, selection and edit text. Signals stay blocked during the rebuild, and the cursor is
 * kept when the text survives. The popup opens at least as wide as its longest entry.
 */
#include "ui/dialogs/history_combo_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

#include "ui/qt_text.h"

namespace sorvikan::ui {

// Members initialise in declaration order, m_own before m_history, so m_history can point at the
// history just made.
HistoryComboBox::HistoryComboBox(std::string ownerSection, std::size_t maxEntries, bool ignoreCase,
                                 QWidget* parent)
    : QComboBox(parent),
      m_own(std::make_unique<tools::HistoryComboBox>(std::move(ownerSection), maxEntries,
                                                     ignoreCase)),
      m_history(m_own.get()) {
    setUp();
}

HistoryComboBox::HistoryComboBox(tools::HistoryComboBox& history, QWidget* parent)
    : QComboBox(parent), m_history(&history) {
    setUp();
    // A borrowed history may already hold entries, so they are shown at once; the owning
    // constructor shows none until load or add.
    showEntries();
}

void HistoryComboBox::setUp() {
    setEditable(true);
    // The list is ours: Return must not insert the text behind our back.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
}

void HistoryComboBox::setKeywordStyle() {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setEditLimit(kKeywordLimit);
}

void HistoryComboBox::setEditLimit(int characters) {
    // Zero or less sets 32767, QLineEdit's own default maximum, so the field is effectively
    // unlimited.
    lineEdit()->setMaxLength(characters > 0 ? characters : 32767);
}

void HistoryComboBox::load(const core::Settings& settings, bool showFirst) {
    // The typed text is handed over first, because showEntries puts back the history's edit text;
    // without this step the rebuild would drop what the user typed.
    m_history->setEditText(toEngine(currentText()));
    m_history->load(settings, showFirst);
    showEntries();
}

void HistoryComboBox::add(const QString& text) {
    m_history->setEditText(toEngine(currentText()));
    m_history->add(toEngine(text));
    showEntries();
}

QString HistoryComboBox::save(core::Settings& settings, bool addCurrent) {
    m_history->setEditText(toEngine(currentText()));
    // Read before saving, so the caller gets the text the user saw even if saving with addCurrent
    // changes the history's edit text.
    const QString edit = currentText();
    m_history->save(settings, addCurrent);
    showEntries();
    return edit;
}

void HistoryComboBox::clearHistory() {
    m_history->setEditText(toEngine(currentText()));
    m_history->clear();
    showEntries();
}

QStringList HistoryComboBox::entries() const {
    QStringList out;
    for (const std::string& entry : m_history->entries()) out << fromEngine(entry);
    return out;
}

// Rebuilding the drop-down would change the edit field when the entry it showed goes away;
// the text the user sees is put back afterwards.
void HistoryComboBox::showEntries() {
    const QString edit = currentText();
    const int cursor = lineEdit()->cursorPosition();
    // Clearing and refilling would otherwise report index and text changes. The earlier blocking
    // state is restored afterwards, so a caller that had blocked signals keeps them blocked.
    const bool blocked = blockSignals(true);
    QComboBox::clear();
    for (const std::string& entry : m_history->entries()) addItem(fromEngine(entry));
    if (const auto selected = m_history->selected()) {
        setCurrentIndex(static_cast<int>(*selected));
    } else {
        setCurrentIndex(-1);
    }
    const QString wanted = fromEngine(m_history->editText());
    if (currentText() != wanted) setEditText(wanted);
    // The cursor comes back only when the text is unchanged, clamped to its length. For example,
    // "abc" with the cursor at 2 keeps the cursor at 2.
    if (wanted == edit)
        lineEdit()->setCursorPosition(std::min(cursor, static_cast<int>(edit.size())));
    blockSignals(blocked);
}

int HistoryComboBox::dropDownWidth() const {
    // The popup view's font is measured when there is a view, since the entries are drawn there.
    const QFontMetrics metrics = view() ? view()->fontMetrics() : fontMetrics();
    int longest = 0;
    for (int i = 0; i < count(); ++i)
        longest = std::max(longest, metrics.horizontalAdvance(itemText(i)));
    // Room for a scroll bar, two frame widths and 8 pixels. For example, a longest entry of 150
    // with a 16-pixel scroll bar and 1-pixel frames gives 150 + 16 + 2 + 8 = 176, unless the box
    // is wider.
    const int room = style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                     2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    return std::max(width(), longest + room);
}

void HistoryComboBox::showPopup() {
    // Measured again on each opening, so entries added since the last one are taken into account.
    view()->setMinimumWidth(dropDownWidth());
    QComboBox::showPopup();
}

}  // namespace sorvikan::ui
