/*
 * Keeps a most-recent-first list of entries for a combo box, stored in a settings section as
 * NumItems plus numbered Item keys. add moves a matching entry to the front, comparing with or
 * without case as set at construction, and trims the list to the maximum. save may first add the
 * edit text, then rewrites the whole section and returns the edit text.
 */
#include "tools/history_combo_box.h"

#include <cstdio>
#include <utility>

#include "core/settings.h"
#include "tools/cp932_fold.h"

namespace sorvikan::tools {
namespace {

std::string itemKey(std::size_t n) {
    char key[32];
    // 1 gives "Item001". From 1000 on, the key simply has more digits.
    std::snprintf(key, sizeof key, "Item%03zu", n);
    return key;
}

}  // namespace

HistoryComboBox::HistoryComboBox(std::string ownerSection, std::size_t maxEntries, bool ignoreCase)
    : m_owner(std::move(ownerSection)), m_max(maxEntries), m_ignoreCase(ignoreCase) {}

bool HistoryComboBox::same(const std::string& a, const std::string& b) const {
    return m_ignoreCase ? equalIgnoringCase(a, b) : a == b;
}

void HistoryComboBox::load(const core::Settings& settings, bool showFirst) {
    const std::string own = section();
    const int count = settings.getInt(own, "NumItems", 0);
    // A missing NumItems gives 0 entries. An empty item is skipped rather than kept as a blank
    // entry.
    for (int i = 1; i <= count; ++i) {
        std::string entry = settings.getString(own, itemKey(static_cast<std::size_t>(i)), "");
        if (!entry.empty()) m_entries.push_back(std::move(entry));
    }
    // Trimming keeps the front, that is, the newest entries.
    if (m_entries.size() > m_max) m_entries.resize(m_max);
    if (showFirst && !m_entries.empty()) m_editText = m_entries.front();
    m_selected.reset();
    if (m_editText.empty()) return;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // An exact comparison, not same(), so case folding does not apply when choosing the
        // selection.
        if (m_entries[i] == m_editText) {
            m_selected = i;
            break;
        }
    }
}

void HistoryComboBox::add(const std::string& text) {
    // Searches from the back and removes only the first match it finds.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        if (same(m_entries[i], text)) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_entries.insert(m_entries.begin(), text);
    // Dropping from the end removes the oldest entries. With a maximum of 0 the list ends up
    // empty.
    if (m_entries.size() > m_max) m_entries.resize(m_max);
    // Cleared because inserting at the front shifts every index.
    m_selected.reset();
}

std::string HistoryComboBox::save(core::Settings& settings, bool addCurrent) {
    if (addCurrent) add(m_editText);
    const std::string own = section();
    // The section is removed first, so items left over from an older, longer list do not remain.
    settings.removeSection(own);
    settings.setInt(own, "NumItems", static_cast<int>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        settings.setString(own, itemKey(i + 1), m_entries[i]);
    return m_editText;
}

void HistoryComboBox::clear() {
    m_entries.clear();
    m_selected.reset();
}

}  // namespace sorvikan::tools
