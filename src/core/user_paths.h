#pragma once

// Where one user's files of the program live, for every front end: the settings file and the
// password key in the config folder ($XDG_CONFIG_HOME or ~/.config, then "Sorvi-kan"), the
// traffic dumps in the data folder ($XDG_DATA_HOME or ~/.local/share, then "Sorvi-kan"), and
// the private folder for display pages (made by net::TempFolder) under $TMPDIR or /tmp.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sorvikan::core {

class Settings;

// What the folders are found from: the process environment in the programs, a table in tests.
struct UserEnvironment {
    // One environment variable; nullptr when unset.
    std::function<const char*(const char* name)> variable;
    // The home folder the password database names for this user; empty when none.
    std::function<std::string()> passwordHome;

    static UserEnvironment ofProcess();
};

struct UserPaths {
    static constexpr std::string_view kFolderName = "Sorvi-kan";
    // UTF-8, as file names are.
    static constexpr std::string_view kSettingsFileName = "!!クォルバ!!ソルビカン.ini";

    // Empty when neither the XDG variable nor a home folder names one.
    std::filesystem::path configFolder;
    std::filesystem::path dataFolder;
    // Where the private temporary folder is made; never empty.
    std::filesystem::path temporaryParent;

    // Empty without a config folder.
    std::filesystem::path settingsFile() const;
    // Empty without a data folder: no dumps are written then.
    std::filesystem::path dumpFolder() const;
    // "Option"/"SecretKeyFolder" of the settings in use when set; otherwise the user's own config
    // folder, even when another settings file was named, so that the desktop program and the
    // companion open each other's passwords.
    std::filesystem::path keyFolder(const Settings& settings) const;
};

// $HOME when set, else the password database's entry; empty when neither names a folder.
std::filesystem::path homeFolder(const UserEnvironment& env);

// An XDG base folder: the variable when it holds an absolute path (a relative one is ignored, as
// the XDG rules say), else the home folder and belowHome; empty without either.
std::filesystem::path xdgBaseFolder(const UserEnvironment& env, const char* variable,
                                    const std::filesystem::path& belowHome);

UserPaths findUserPaths(const UserEnvironment& env);

}  // namespace sorvikan::core
