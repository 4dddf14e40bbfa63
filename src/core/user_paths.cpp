/*
 * Finds one user's folders from an environment. Config and data follow the XDG variables when they
 * are absolute, else the home folder plus .config or .local/share, and the program's folder name
 * is appended to each. The temporary parent is TMPDIR when absolute, else /tmp. Derived file paths
 * stay empty when their folder is.
 */
#include "core/user_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/cp932.h"
#include "core/settings.h"

namespace sorvikan::core {

UserEnvironment UserEnvironment::ofProcess() {
    return {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
            []() -> std::string {
                // A missing entry or home field gives an empty string, which homeFolder returns as
                // an empty path.
                const passwd* entry = ::getpwuid(::getuid());
                return entry && entry->pw_dir ? entry->pw_dir : "";
            }};
}

std::filesystem::path UserPaths::settingsFile() const {
    return configFolder.empty() ? std::filesystem::path() : configFolder / kSettingsFileName;
}

std::filesystem::path UserPaths::dumpFolder() const {
    return dataFolder.empty() ? std::filesystem::path() : dataFolder / "dumps";
}

std::filesystem::path UserPaths::keyFolder(const Settings& settings) const {
    // The setting is held as CP932 and converted to UTF-8 for the path; when it is empty, the
    // config folder is used.
    const std::string chosen = cp932::toUtf8(settings.getString("Option", "SecretKeyFolder", ""));
    return chosen.empty() ? configFolder : std::filesystem::path(chosen);
}

std::filesystem::path homeFolder(const UserEnvironment& env) {
    if (const char* home = env.variable("HOME"); home && *home) return home;
    return env.passwordHome();
}

std::filesystem::path xdgBaseFolder(const UserEnvironment& env, const char* variable,
                                    const std::filesystem::path& belowHome) {
    // A value that does not start with '/' is ignored, so XDG_CONFIG_HOME=cfg falls back to
    // $HOME/.config.
    if (const char* value = env.variable(variable); value && *value == '/') return value;
    const std::filesystem::path home = homeFolder(env);
    return home.empty() ? home : home / belowHome;
}

UserPaths findUserPaths(const UserEnvironment& env) {
    UserPaths paths;
    if (auto base = xdgBaseFolder(env, "XDG_CONFIG_HOME", ".config"); !base.empty())
        paths.configFolder = base / UserPaths::kFolderName;
    if (auto base = xdgBaseFolder(env, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
        !base.empty())
        paths.dataFolder = base / UserPaths::kFolderName;
    const char* temporary = env.variable("TMPDIR");
    paths.temporaryParent = temporary && *temporary == '/' ? temporary : "/tmp";
    return paths;
}

}  // namespace sorvikan::core
