#include "core/site_config.h"

#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/memory_settings.h"

namespace sorvikan::core {
namespace {

TEST(HostPort, AcceptsHostColonPortOnly) {
    struct Case {
        std::string_view text;
        std::optional<HostPort> parsed;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", HostPort{"127.0.0.1", 8080}},
        {"localhost:1", HostPort{"localhost", 1}},
        {"stand-in.test:65535", HostPort{"stand-in.test", 65535}},
        {"[::1]:8080", HostPort{"[::1]", 8080}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:080x", std::nullopt},
        {"host:+80", std::nullopt},
        {"host: 80", std::nullopt},
        {"host:", std::nullopt},
        {":80", std::nullopt},
        {"host", std::nullopt},
        {"::1:80", std::nullopt},
        {"[::1]", std::nullopt},
        {"[]:80", std::nullopt},
        {"[::1]x:80", std::nullopt},
        {"[::1;rm]:80", std::nullopt},
        {"a b:80", std::nullopt},
        {"http://host:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHostPort(c.text), c.parsed) << c.text;
}

TEST(SiteConfigLoad, MissingValuesTakeTheDefaults) {
    MemorySettings settings;
    settings.setString("Site", "LoginHost", "");
    std::vector<std::string> problems;
    EXPECT_EQ(loadSiteConfig(settings, &problems), SiteConfig{});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(SiteConfig{}.itemPageHost(), "page.auctions.sorvikan.test");
    EXPECT_EQ(SiteConfig{}.itemPageServerHost(12), "page12.auctions.sorvikan.test");
}

TEST(SiteConfigLoad, TakesGoodValuesAndRefusesBadOnesWithAMessage) {
    MemorySettings settings;
    settings.setString("Site", "SiteTopHost", "auctions.example.test");
    settings.setString("Site", "RatingHost", "rating.example.test/x");
    settings.setString("Site", "PortalHost", "portal.example.test:80");
    settings.setString("Site", "TimePageUrl", "http://clock.example.test/cgi-bin/timer.pl");
    settings.setString("Site", "ProductServerHost", "bad..host");
    settings.setString("Site", "ConnectTo", "127.0.0.1:18080");
    std::vector<std::string> problems;
    SiteConfig site = loadSiteConfig(settings, &problems);

    EXPECT_EQ(site.siteTopHost, "auctions.example.test");
    EXPECT_EQ(site.itemPageHost(), "page.auctions.example.test");
    EXPECT_EQ(site.timePageUrl, "http://clock.example.test/cgi-bin/timer.pl");
    EXPECT_EQ(site.connectTo, (HostPort{"127.0.0.1", 18080}));
    EXPECT_EQ(site.ratingHost, SiteConfig{}.ratingHost);
    EXPECT_EQ(site.portalHost, SiteConfig{}.portalHost);
    EXPECT_EQ(site.productServerHost, SiteConfig{}.productServerHost);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(cp932::toUtf8(problems[0]),
              "設定 RatingHost の値「rating.example.test/x」はホスト名として使えないため、既定値「"
              "rating.auctions.sorvikan.test」を使います。");

    settings.setString("Site", "TimePageUrl", "ftp://clock.example.test/t");
    settings.setString("Site", "ConnectTo", "127.0.0.1");
    problems.clear();
    site = loadSiteConfig(settings, &problems);
    EXPECT_EQ(site.timePageUrl, SiteConfig{}.timePageUrl);
    EXPECT_FALSE(site.connectTo);
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(cp932::toUtf8(problems[4]),
              "設定 ConnectTo "
              "の値「127.0.0.1」は「ホスト名:"
              "ポート番号」（ポート番号は1～65535）ではないため、使いません。");
}

}  // namespace
}  // namespace sorvikan::core
