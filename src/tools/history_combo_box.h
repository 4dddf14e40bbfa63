#pragma once

// The keyword boxes' memory: the texts recently committed in a box, newest first, kept in the
// settings. The widget shows entries() in its drop-down and mirrors its edit field in
// editText(); this side holds the list rules and the settings layout.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::tools {

class HistoryComboBox {
public:
    // Every box of the program keeps 30 entries.
    static constexpr std::size_t kDefaultEntries = 30;

    // The entries live in the section ownerSection + "/HistoryComboBox". With ignoreCase a
    // text that differs from an entry only in letter case replaces it.
    HistoryComboBox(std::string ownerSection, std::size_t maxEntries = kDefaultEntries,
                    bool ignoreCase = true);

    std::string section() const { return m_owner + "/HistoryComboBox"; }

    const std::vector<std::string>& entries() const { return m_entries; }
    const std::string& editText() const { return m_editText; }
    void setEditText(std::string text) { m_editText = std::move(text); }
    // The drop-down entry shown as chosen, if any.
    std::optional<std::size_t> selected() const { return m_selected; }

    // Appends the stored entries (empty ones skipped); with showFirst the edit text becomes
    // the newest entry. An entry equal to the edit text is then selected.
    void load(const core::Settings& settings, bool showFirst);
    // Puts the text on top, dropping one earlier equal entry and whatever passes the maximum.
    // An empty text is added too.
    void add(const std::string& text);
    // Rewrites the whole section, after adding the edit text when asked; returns the edit text.
    std::string save(core::Settings& settings, bool addCurrent);
    // Empties the list (the edit text stays); the owner then saves without adding.
    void clear();

private:
    bool same(const std::string& a, const std::string& b) const;

    std::string m_owner;
    std::size_t m_max;
    bool m_ignoreCase;
    std::vector<std::string> m_entries;
    std::string m_editText;
    std::optional<std::size_t> m_selected;
};

}  // namespace sorvikan::tools
