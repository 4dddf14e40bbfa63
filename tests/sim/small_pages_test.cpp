/*
 * Runs a simulated site and fetches small pages through EngineClient: the time page, the version
 * file and the category listing. The time test shifts the site clock, then checks both the page's
 * HH:MM:SS and the response's Date header against that clock. The version test changes the
 * advertised release through the control endpoint between two reads. The category test seeds three
 * auctions and filters them by one or two category parameters built from code page 932 bytes.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "net/euc_to_sjis.h"
#include "sim_test_support.h"
#include "site/page_text.h"
#include "sorvikan/version.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::sim {
namespace {

using testing::EngineClient;
using testing::RunningSite;

// The time of day the clock synchronisation takes from the page: HH:MM:SS right before " UTC",
// in the first 1023 bytes.
int secondsOfDay(const std::string& page) {
    // A marker beyond the first 1023 bytes is not found, so such a page gives -1.
    std::string head = page.substr(0, 1023);
    auto i = head.find(" UTC");
    // The i < 8 check keeps the substr calls in range, because HH:MM:SS is the eight bytes before
    // " UTC". For a marker at offset 10, hours come from offset 2, minutes from 5 and seconds from
    // 8.
    if (i == std::string::npos || i < 8) return -1;
    return std::atoi(head.substr(i - 8, 2).c_str()) * 3600 +
           std::atoi(head.substr(i - 5, 2).c_str()) * 60 + std::atoi(head.substr(i - 2, 2).c_str());
}

int utcSecondsOfDay(WallMicros when) {
    // The division drops the microseconds, so gmtime_r turns whole seconds into UTC fields.
    std::time_t t = static_cast<std::time_t>(when / kMicrosPerSecond);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
}

TEST(SmallPagesTest, TimePageFollowsTheSitesClock) {
    RunningSite site;
    EngineClient client(site);
    // The shifts are none, forward by 5 h 17 s and back by 11 h, so the shown time differs from
    // the machine's own.
    for (long long shift : {0LL, 5 * 3600LL + 17, -11 * 3600LL}) {
        SiteClock& clock = site.server().state().clock();
        // Resetting first keeps each case's shift independent of the earlier cases.
        clock.resetShift();
        clock.shift(std::chrono::seconds(shift));
        std::string page, error;
        ASSERT_TRUE(client.getText("time.sorvikan.test", "/cgi-bin/timer.pl", page, error))
            << error;
        const int shown = secondsOfDay(page);
        ASSERT_GE(shown, 0) << page;
        const int expected = utcSecondsOfDay(clock.now());
        // The page and this check read the clock a moment apart.
        int difference = (expected - shown + 86400) % 86400;
        EXPECT_LE(difference, 2) << page;
        // The answer's Date header tells the same clock, as a real server's does.
        const std::string headers = client.client().rawHeaders();
        const auto date = headers.find("Date: ");
        ASSERT_NE(date, std::string::npos) << headers;
        std::tm tm{};
        ASSERT_NE(::strptime(headers.c_str() + date + 6, "%a, %d %b %Y %H:%M:%S GMT", &tm), nullptr)
            << headers;
        // timegm reads the parsed fields as UTC, which matches the header's GMT; mktime would
        // apply the local zone instead.
        const long long dated = static_cast<long long>(::timegm(&tm));
        // The header is written before this read of the clock, so the gap must be 0 to 2 seconds.
        const long long now = clock.now() / kMicrosPerSecond;
        EXPECT_LE(now - dated, 2) << headers;
        EXPECT_GE(now - dated, 0) << headers;
    }
}

TEST(SmallPagesTest, VersionFileNamesTheLatestRelease) {
    SiteData data;
    data.latestVersion = kVersion;
    RunningSite site(std::move(data));
    EngineClient client(site);
    std::string text, error;
    ASSERT_TRUE(client.getText("product.sorvikan.test", "/sorvikan_version.ini", text, error))
        << error;
    EXPECT_EQ(text, std::string("[LatestVersion]\r\nVersion=") + kVersion + "\r\n");

    // Posting an empty latestVersion to the control endpoint leaves the file with only its section
    // header.
    site.post("x", "/_control/version", R"({"latestVersion":""})", "application/json");
    ASSERT_TRUE(client.getText("product.sorvikan.test", "/sorvikan_version.ini", text, error))
        << error;
    EXPECT_EQ(text, "[LatestVersion]\r\n");
}

TEST(SmallPagesTest, CategoryPageListsTheCategorysAuctions) {
    SiteData data;
    // End times one hour after this moment keep all three auctions running while the test reads
    // them.
    const WallMicros now = SiteClock().now();
    for (auto [id, category1, category2] :
         {std::tuple{"k1", "本、雑誌", "絵本"}, std::tuple{"k2", "本、雑誌", "辞典"},
          std::tuple{"k3", "家電", ""}}) {
        Auction a;
        a.id = id;
        a.title = std::string("題名") + id;
        a.category1 = category1;
        a.category2 = category2;
        a.endTime = now + 3600 * kMicrosPerSecond;
        data.auctions[id] = a;
    }
    RunningSite site(std::move(data));
    EngineClient client(site);
    // The program percent-encodes its code page's bytes one by one.
    const std::string query = "/category/myadv.cgi?c1=" + site::UrlEncode(sj("本、雑誌"_sj));
    std::string text, error;
    ASSERT_TRUE(client.getText("product.sorvikan.test", query, text, error)) << error;
    // k3 is in another first category, so the filter must leave it out.
    EXPECT_NE(text.find(sj("題名k1"_sj)), std::string::npos);
    EXPECT_NE(text.find(sj("題名k2"_sj)), std::string::npos);
    EXPECT_EQ(text.find(sj("題名k3"_sj)), std::string::npos);

    // Here c2 comes before c1 and the filter still applies both, so only k2 matches.
    const std::string both = "/category/myadv.cgi?c2=" + site::UrlEncode(sj("辞典"_sj)) +
                             "&c1=" + site::UrlEncode(sj("本、雑誌"_sj));
    ASSERT_TRUE(client.getText("product.sorvikan.test", both, text, error)) << error;
    EXPECT_EQ(text.find(sj("題名k1"_sj)), std::string::npos);
    EXPECT_NE(text.find(sj("題名k2"_sj)), std::string::npos);

    // Bytes that are no text of any code page still give a page.
    ASSERT_TRUE(
        client.getText("product.sorvikan.test", "/category/myadv.cgi?c1=%FF%FE%81", text, error))
        << error;
}

}  // namespace
}  // namespace sorvikan::sim
