/*
 * Keeps every setting as text in one map keyed by (section, key); integers are written as decimal
 * text and parsed back on each read, so getInt and getString see the same stored value.
 */
#include "core/memory_settings.h"

#include <charconv>

namespace sorvikan::core {

int MemorySettings::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    auto it = m_values.find(std::pair{std::string(section), std::string(key)});
    if (it == m_values.end()) return defaultValue;
    const std::string& s = it->second;
    int value = 0;
    // The whole text must parse: "12x", " 12", "+5" or a number beyond int's range all give the
    // default.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : defaultValue;
}

std::string MemorySettings::getString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    auto it = m_values.find(std::pair{std::string(section), std::string(key)});
    return it == m_values.end() ? std::string(defaultValue) : it->second;
}

void MemorySettings::setInt(std::string_view section, std::string_view key, int value) {
    m_values[{std::string(section), std::string(key)}] = std::to_string(value);
}

void MemorySettings::setString(std::string_view section, std::string_view key,
                               std::string_view value) {
    m_values[{std::string(section), std::string(key)}] = std::string(value);
}

void MemorySettings::removeSection(std::string_view section) {
    // erase returns the next iterator, so the loop advances by hand only when it keeps an entry.
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it->first.first == section)
            it = m_values.erase(it);
        else
            ++it;
    }
}

}  // namespace sorvikan::core
