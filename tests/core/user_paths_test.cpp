#include "core/user_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/memory_settings.h"

namespace sorvikan::core {
namespace {

UserEnvironment environment(const std::map<std::string, std::string>& variables,
                            std::string passwordHome) {
    return {[variables](const char* name) -> const char* {
                auto found = variables.find(name);
                return found == variables.end() ? nullptr : found->second.c_str();
            },
            [passwordHome] { return passwordHome; }};
}

TEST(UserPaths, FoldersFollowXdgThenHomeThenThePasswordDatabase) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::string passwordHome;
        std::string config;
        std::string data;
    };
    const Case cases[] = {
        {"home only", {{"HOME", "/h"}}, "/pw", "/h/.config/Sorvi-kan", "/h/.local/share/Sorvi-kan"},
        {"xdg folders",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
         "",
         "/c/Sorvi-kan",
         "/d/Sorvi-kan"},
        {"relative xdg is ignored",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "c"}, {"XDG_DATA_HOME", ""}},
         "",
         "/h/.config/Sorvi-kan",
         "/h/.local/share/Sorvi-kan"},
        {"empty HOME falls back",
         {{"HOME", ""}},
         "/pw",
         "/pw/.config/Sorvi-kan",
         "/pw/.local/share/Sorvi-kan"},
        {"no home at all", {}, "", "", ""},
        {"config from xdg without home", {{"XDG_CONFIG_HOME", "/c"}}, "", "/c/Sorvi-kan", ""},
    };
    for (const Case& c : cases) {
        const UserPaths paths = findUserPaths(environment(c.variables, c.passwordHome));
        EXPECT_EQ(paths.configFolder.string(), c.config) << c.what;
        EXPECT_EQ(paths.dataFolder.string(), c.data) << c.what;
        // A missing folder never turns into a name relative to the working folder.
        EXPECT_EQ(paths.settingsFile().empty(), c.config.empty()) << c.what;
        EXPECT_EQ(paths.dumpFolder().empty(), c.data.empty()) << c.what;
    }
}

TEST(UserPaths, FilesInsideTheFolders) {
    const UserPaths paths = findUserPaths(environment({{"HOME", "/h"}}, ""));
    EXPECT_EQ(paths.settingsFile(), "/h/.config/Sorvi-kan/!!クォルバ!!ソルビカン.ini");
    EXPECT_EQ(paths.dumpFolder(), "/h/.local/share/Sorvi-kan/dumps");
}

TEST(UserPaths, TemporaryFolderFollowsTmpdirWhenAbsolute) {
    EXPECT_EQ(findUserPaths(environment({{"TMPDIR", "/fast"}}, "")).temporaryParent, "/fast");
    EXPECT_EQ(findUserPaths(environment({{"TMPDIR", "rel"}}, "")).temporaryParent, "/tmp");
    EXPECT_EQ(findUserPaths(environment({}, "")).temporaryParent, "/tmp");
}

TEST(UserPaths, KeyFolderIsTheChosenOneOrTheUsersConfigFolder) {
    const UserPaths paths = findUserPaths(environment({{"HOME", "/h"}}, ""));
    MemorySettings settings;
    EXPECT_EQ(paths.keyFolder(settings), "/h/.config/Sorvi-kan");
    settings.setString("Option", "SecretKeyFolder", "/keys");
    EXPECT_EQ(paths.keyFolder(settings), "/keys");
}

}  // namespace
}  // namespace sorvikan::core
