#pragma once

#include <map>
#include <string>
#include <utility>

#include "core/settings.h"

namespace sorvikan::core {

// Settings held in memory; the base of the INI file store and what tests use.
class MemorySettings : public Settings {
public:
    int getInt(std::string_view section, std::string_view key, int defaultValue) const override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const override;
    void setInt(std::string_view section, std::string_view key, int value) override;
    void setString(std::string_view section, std::string_view key, std::string_view value) override;
    void removeSection(std::string_view section) override;

    // Raw values as stored (engine text), keyed by (section, key), in key order.
    using Values = std::map<std::pair<std::string, std::string>, std::string, std::less<>>;
    const Values& values() const { return m_values; }

protected:
    Values m_values;
};

}  // namespace sorvikan::core
