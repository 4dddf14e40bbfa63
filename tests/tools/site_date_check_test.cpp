#include "tools/site_date_check.h"

#include <gtest/gtest.h>

#include "fake_site_time_page.h"

namespace sorvikan::tools {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using TimePoint = core::Clock::TimePoint;

std::string httpDate(TimePoint at) {
    return testing::utcText(at, "%a, %d %b %Y %H:%M:%S GMT");
}

// The site's time as the program keeps it is the fake clock; each answer's header was written
// `headerOff` from it, `exchange` before it arrived.
TEST(SiteDateCheck, AHeaderAsksForAMeasurementOnlyWhenItsExchangeCannotExplainIt) {
    struct Case {
        const char* what;
        nanoseconds headerOff;
        microseconds exchange;
        bool asks;
    } cases[] = {
        {"agrees", 0s, 20ms, false},
        {"behind by 2.2 s, inside the tolerance", -2200ms, 20ms, false},
        {"ahead by 2.5 s: its second is not over two seconds ahead", 2500ms, 20ms, false},
        {"ahead by 3.5 s", 3500ms, 20ms, true},
        {"ahead by 30 s", 30s, 20ms, true},
        {"behind by 30 s", -30s, 20ms, true},
        {"behind by 4 s, written at the start of a 3 s exchange", -4s, 3s, false},
        {"behind by 8 s, written at the start of a 3 s exchange", -8s, 3s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto site = std::make_shared<core::FakeClock>(TimePoint(1'800'000'000s) + 400ms);
        SiteDateCheck check(site);
        check.answered(httpDate(site->now() + c.headerOff), c.exchange);
        EXPECT_EQ(check.takeAsk(), c.asks);
        // Each ask is taken once.
        EXPECT_FALSE(check.takeAsk());
    }
}

TEST(SiteDateCheck, AsksAtMostOnceAMinuteAndNeverForWhatIsNoDate) {
    auto site = std::make_shared<core::FakeClock>(TimePoint(1'800'000'000s));
    SiteDateCheck check(site);
    for (const char* notADate : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37"}) {
        check.answered(notADate, 10ms);
        EXPECT_FALSE(check.takeAsk()) << notADate;
    }
    check.answered(httpDate(site->now() + 30s), 10ms);
    EXPECT_TRUE(check.takeAsk());
    // The measurement has not put it right yet: the next headers still disagree.
    site->advance(30s);
    check.answered(httpDate(site->now() + 30s), 10ms);
    check.answered(httpDate(site->now() + 30s), 10ms);
    EXPECT_FALSE(check.takeAsk());
    site->advance(31s);
    check.answered(httpDate(site->now() + 30s), 10ms);
    EXPECT_TRUE(check.takeAsk());
    // A header that agrees asks nothing, however long it has been.
    site->advance(5min);
    check.answered(httpDate(site->now()), 10ms);
    EXPECT_FALSE(check.takeAsk());
}

}  // namespace
}  // namespace sorvikan::tools
