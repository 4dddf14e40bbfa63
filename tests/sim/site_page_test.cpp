#include "sim/site_page.h"

#include <gtest/gtest.h>

#include <ctime>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "net/euc_to_sjis.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::sim {
namespace {

TEST(SitePageTest, EucJpKeepsWhatTheProgramCanShow) {
    struct Case {
        std::string utf8;
        std::string cp932;  // what the program holds after its own conversion
    };
    // Both wave dashes give the same code page character; an emoji or a cut UTF-8 sequence becomes
    // '?'.
    const Case cases[] = {
        {"出品者（評価）", sj("出品者（評価）"_sj)},
        // Both wave dashes arrive as the one the program's code page has.
        {"1〜42巻", sj("1～42巻"_sj)},
        {"1～42巻", sj("1～42巻"_sj)},
        {"①∥－", sj("①∥－"_sj)},
        {"ｶﾀｶﾅ", sj("ｶﾀｶﾅ"_sj)},
        {"emoji 😀 end", "emoji ? end"},
        {std::string("broken \xE3\x81 end"), "broken ? end"},
    };
    for (const auto& c : cases) EXPECT_EQ(net::EucToSjis(toEucJp(c.utf8)), c.cp932) << c.utf8;
}

TEST(SitePageTest, NumbersAndDatesInTheSitesWriting) {
    EXPECT_EQ(withCommas(0), "0");
    EXPECT_EQ(withCommas(999), "999");
    EXPECT_EQ(withCommas(1000), "1,000");
    EXPECT_EQ(withCommas(1234567), "1,234,567");
    EXPECT_EQ(withCommas(-1234), "-1,234");
    // The most negative 64-bit value, whose magnitude no positive int64 holds.
    EXPECT_EQ(withCommas(-9223372036854775807LL - 1), "-9,223,372,036,854,775,808");
    EXPECT_EQ(yenText(12000), "12,000円");
    EXPECT_EQ(htmlEscape("a&b<c>\"d\""), "a&amp;b&lt;c&gt;&quot;d&quot;");

    // A local time built through mktime (tm_isdst -1 lets it choose); the extra 59 seconds show
    // that seconds are dropped, not rounded: 22:03:59 gives 3分, with single digits led by a space.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 22;
    local.tm_min = 3;
    local.tm_isdst = -1;
    const WallMicros when =
        static_cast<WallMicros>(std::mktime(&local)) * kMicrosPerSecond + 59 * kMicrosPerSecond;
    EXPECT_EQ(siteDateText(when), "1月 5日 22時 3分");
}

}  // namespace
}  // namespace sorvikan::sim
