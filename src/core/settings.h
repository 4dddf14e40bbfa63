#pragma once

// The per-user settings store: named sections of int and string values. Strings are engine text
// (CP932); an implementation that stores UTF-8 converts at its edge. The GUI implements it over
// QSettings, the CLI over an INI file of the same format, tests in memory.

#include <string>
#include <string_view>

namespace sorvikan::core {

class Settings {
public:
    virtual ~Settings() = default;

    virtual int getInt(std::string_view section, std::string_view key, int defaultValue) const = 0;
    virtual std::string getString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const = 0;
    virtual void setInt(std::string_view section, std::string_view key, int value) = 0;
    virtual void setString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
    virtual void removeSection(std::string_view section) = 0;
};

}  // namespace sorvikan::core
