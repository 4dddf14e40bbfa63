#pragma once

// The settings store as an INI file in the layout QSettings writes on Linux, so the desktop
// program and the headless companion share one file. The file is UTF-8; values are engine text
// (CP932) in memory and are converted at load and save.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_settings.h"

namespace sorvikan::core {

class IniSettings : public MemorySettings {
public:
    // Loads the file; a missing file is an empty store. When the file cannot be read or is not
    // an INI file, the store is empty, error() says why and save() refuses, so that a file we
    // did not understand is never overwritten.
    explicit IniSettings(std::filesystem::path path);

    bool loaded() const { return !m_loadFailed; }
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

    // Writes every value atomically (the folder is created when missing); false with error().
    bool save();

    // The file's text for the current values; exposed for tests.
    std::string format() const;

private:
    bool parse(std::string_view text);

    // What the file held for a value, so that entries the program never touched (string lists,
    // Qt's typed values, characters CP932 has no room for) are written back as they were.
    struct Original {
        std::string value;       // engine text as loaded
        std::string rawSection;  // the section header as the file spelled it
        std::string rawKey;      // the key as the file spelled it
        std::string rawValue;    // everything after '=' as the file spelled it
    };
    using Key = std::pair<std::string, std::string>;

    std::filesystem::path m_path;
    std::string m_error;
    bool m_loadFailed = false;
    std::map<Key, Original> m_originals;
    std::vector<Key> m_fileOrder;
};

}  // namespace sorvikan::core
