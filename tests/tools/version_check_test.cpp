/*
 * Tests the update check. latestVersionOf takes the version from the LatestVersion section of an
 * INI-style text, runningVersionText turns a resource version string into the text that is shown,
 * and compareVersions combines the running and latest versions into a VersionVerdict.
 */
#include "tools/version_check.h"

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "sorvikan/version.h"

namespace sorvikan::tools {
namespace {

// Section and key names match in any case, spaces and quotes around the value are trimmed, and a
// UTF-8 byte order mark is skipped. Lines starting with ';', near-miss keys and other sections are
// ignored, and only the first Version line is used. The section ends at the next header.
TEST(VersionCheck, LatestVersionFromTheFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"[LatestVersion]\r\nVersion=2.83\r\n", "2.83"},
        {"[LatestVersion]\r\n", ""},
        {"", ""},
        {"[latestversion]\nversion = \"2.90 beta\" \n", "2.90 beta"},
        {"\xEF\xBB\xBF[LatestVersion]\nVersion=3.00", "3.00"},
        {"[Other]\nVersion=9.99\n[LatestVersion]\n;Version=1.00\nVersions=1.0\nVersion=2."
         "84\nVersion=2.85\n",
         "2.84"},
        {"[LatestVersion]\n[Next]\nVersion=2.84\n", ""},
        {"<html><body>Not Found</body></html>", ""},
    };
    for (auto [file, version] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(latestVersionOf(file), version);
    }
    // A longer value is cut to 255 characters.
    EXPECT_EQ(latestVersionOf("[LatestVersion]\nVersion=" + std::string(300, '9')).size(), 255u);
}

TEST(VersionCheck, RunningVersionAsShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"2, 8, 2, 1", "2.82"}, {"2.8.2.1", "2.82"}, {"2.82", "2.82"}, {"3.1.0", "3.1.0"}};
    for (auto [resource, shown] : cases) EXPECT_EQ(runningVersionText(resource), shown) << resource;
    EXPECT_EQ(runningVersionText(), sorvikan::kVersion);
}

TEST(VersionCheck, Verdicts) {
    struct Case {
        const char* latest;
        VersionVerdict::State state;
        const char* shown;
        core::TextId message;
    };
    const Case cases[] = {
        {"2.83", VersionVerdict::State::Newer, "2.83", core::TextId::NewVersionAvailable},
        {"2.81", VersionVerdict::State::Newer, "2.81",
         core::TextId::NewVersionAvailable},  // any difference counts
        {"2.82", VersionVerdict::State::Current, "2.82", core::TextId::NoNewVersion},
        {"", VersionVerdict::State::Unknown, "???", core::TextId::VersionServerUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        const VersionVerdict verdict = compareVersions("2.82", c.latest);
        EXPECT_EQ(verdict.state, c.state);
        EXPECT_EQ(verdict.running, "2.82");
        EXPECT_EQ(verdict.latestShown, c.shown);
        EXPECT_EQ(verdict.message, core::text(c.message));
        EXPECT_EQ(verdict.highlighted(), c.state == VersionVerdict::State::Newer);
    }
}

}  // namespace
}  // namespace sorvikan::tools
