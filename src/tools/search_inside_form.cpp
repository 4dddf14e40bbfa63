/*
 * Keeps the search dialog's filter and its two keyword histories in the settings. The constructor
 * loads the filter first, so both boxes start with its expressions before their histories load.
 * commit then sends each box's text through its history into the filter, and the destructor stores
 * the filter.
 */
#include "tools/search_inside_form.h"

#include <utility>

#include "core/settings.h"
#include "core/text_table.h"

namespace sorvikan::tools {

SearchInsideForm::SearchInsideForm(core::Settings& settings)
    : m_settings(settings),
      m_filter(std::string(kSection) + "/Filter"),
      m_include(std::string(kSection) + "/IncKeywords"),
      m_exclude(std::string(kSection) + "/ExcKeywords") {
    // Titles only unless the user stored the other target.
    m_filter.setTitleOnly(true);
    m_filter.load(settings);
    m_include.setEditText(m_filter.includeText());
    m_exclude.setEditText(m_filter.excludeText());
    // With showFirst false the history does not replace the edit text just taken from the filter.
    m_include.load(settings, false);
    m_exclude.load(settings, false);
}

SearchInsideForm::~SearchInsideForm() {
    m_filter.save(m_settings);
}

std::optional<std::string_view> SearchInsideForm::commit(std::string includeText,
                                                         std::string excludeText, bool titleOnly) {
    if (includeText.empty() && excludeText.empty()) return core::text(core::TextId::NeedKeyword);
    m_include.setEditText(std::move(includeText));
    m_exclude.setEditText(std::move(excludeText));
    // The text is parsed only after it has gone through the history, which stores it as the newest
    // entry.
    m_filter.parseInclude(m_include.save(m_settings, true));
    m_filter.parseExclude(m_exclude.save(m_settings, true));
    m_filter.setTitleOnly(titleOnly);
    return std::nullopt;
}

void SearchInsideForm::clearHistories() {
    m_include.clear();
    m_exclude.clear();
    // Saving without adding keeps the edit texts, which clear leaves, out of the emptied
    // histories.
    m_include.save(m_settings, false);
    m_exclude.save(m_settings, false);
}

}  // namespace sorvikan::tools
