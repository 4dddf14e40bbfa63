#pragma once

// What the search dialog keeps and checks, without its widgets: the search filter of the
// section "DlgSearchInside/Filter" (titles only until stored otherwise) and the two keyword
// histories. The filter is saved when the form goes, whether the dialog ended with OK or not.

#include <optional>
#include <string>
#include <string_view>

#include "tools/auction_filter.h"
#include "tools/history_combo_box.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::tools {

class SearchInsideForm {
public:
    static constexpr std::string_view kSection = "DlgSearchInside";

    // Loads the filter and both histories; the boxes show the filter's expressions.
    explicit SearchInsideForm(core::Settings& settings);
    ~SearchInsideForm();
    SearchInsideForm(const SearchInsideForm&) = delete;
    SearchInsideForm& operator=(const SearchInsideForm&) = delete;

    HistoryComboBox& includeBox() { return m_include; }
    HistoryComboBox& excludeBox() { return m_exclude; }
    // The target: titles only, or the whole stored page.
    bool titleOnly() const { return m_filter.TitleOnly(); }
    const AuctionFilter& filter() const { return m_filter; }

    // OK with the boxes' texts and the chosen target. Both texts empty: the refusal text
    // (NeedKeyword) comes back and nothing changes. Otherwise both histories take their text and
    // are stored, and the filter takes the keywords and the target.
    std::optional<std::string_view> commit(std::string includeText, std::string excludeText,
                                           bool titleOnly);
    // Empties both histories and stores them empty.
    void clearHistories();

private:
    core::Settings& m_settings;
    AuctionFilter m_filter;
    HistoryComboBox m_include;
    HistoryComboBox m_exclude;
};

}  // namespace sorvikan::tools
