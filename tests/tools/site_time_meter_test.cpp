/*
 * Tests measureSiteTime, which reads a site's time page through a TimePageSource against a machine
 * clock, along with the parseHttpDate and pageMoment helpers it relies on. Each measuring test
 * builds a FakeClock and a fake SiteTimePage with a chosen offset, round trip and Date-header
 * skew, then checks the reading that comes back: its verdict, offset, uncertainty, number of
 * readings and the offset taken from the Date header. A page that fails, is hours off, contradicts
 * its own headers, shows no time or is interrupted mid-wait each ends in its own verdict.
 */
#include "tools/site_time_meter.h"

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "fake_site_time_page.h"

namespace sorvikan::tools {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using TimePoint = core::Clock::TimePoint;
using testing::SiteTimePage;

// Offsets run from a millisecond up to just under an hour either way, and round trips from 2 ms to
// 200 ms. An offset passes when it lies within twice the stated uncertainty, plus 1 us so that
// rounding to microseconds cannot fail an exact hit.
TEST(SiteTimeMeter, FindsTheOffsetToWithinItsStatedUncertainty) {
    struct Case {
        nanoseconds offset;
        nanoseconds roundTrip;
    } cases[] = {
        {-120s, 2ms},        {-30s, 2ms},  {5s, 2ms},          {30s, 2ms},   {120s, 2ms},
        {0s, 2ms},           {300ms, 2ms}, {-770ms, 2ms},      {999ms, 2ms}, {-1ms, 2ms},
        {30s + 480ms, 80ms}, {-5s, 200ms}, {59min + 59s, 2ms},
    };
    // Machine clocks at different points of their second, so every phase is met.
    for (const nanoseconds start : {0ns, nanoseconds(123'456'789), nanoseconds(987'654'321)}) {
        // The 13 cases each run at 3 starting phases, 39 measurements in all, each with a fresh
        // clock and page so no fetch count or clock state carries over.
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "offset " << c.offset.count() << " ns, trip " << c.roundTrip.count()
                         << " ns, start " << start.count());
            core::FakeClock machine(TimePoint(1'800'000'000s) + start);
            SiteTimePage page(machine, c.offset, c.roundTrip);
            const SiteTimeReading reading = measureSiteTime(page, machine);
            ASSERT_EQ(reading.verdict, SiteTimeReading::Verdict::Trusted);
            // For example, with an offset of 30.48 s and an 80 ms trip, an uncertainty of 50 ms
            // accepts any offset from 30.38 s to 30.58 s.
            EXPECT_LE(abs(reading.offset - duration_cast<microseconds>(c.offset)),
                      2 * reading.uncertainty + 1us);
            // A machine clock that keeps the site's time is left exactly as it is.
            if (c.offset == 0ns) {
                EXPECT_EQ(reading.offset, 0us);
            }
            // Pinned down to a few hundredths of a second, however far off the clock is; the
            // round trip is what is left unknown.
            EXPECT_LE(reading.uncertainty, duration_cast<microseconds>(30ms + c.roundTrip));
            const SiteTimeMeterOptions defaults;
            // The number of readings may be at most one more than the default rounds times
            // readings per round.
            EXPECT_LE(reading.readings, 1 + defaults.rounds * defaults.perRound);
            ASSERT_TRUE(reading.dateOffset.has_value());
            // A Date header offset only has to land within half a second plus the round trip,
            // which is looser than the bound on the page's own offset.
            EXPECT_LE(abs(*reading.dateOffset - duration_cast<microseconds>(c.offset)),
                      duration_cast<microseconds>(500ms + c.roundTrip));
        }
    }
}

TEST(SiteTimeMeter, AFailingLyingOrContradictedPageIsNotTrusted) {
    struct Case {
        const char* what;
        nanoseconds offset;
        int failAt;
        seconds dateSkew;
        SiteTimeReading::Verdict verdict;
    } cases[] = {
        {"first reading fails", 10s, 1, 0s, SiteTimeReading::Verdict::Failed},
        {"a later reading fails", 10s, 3, 0s, SiteTimeReading::Verdict::Failed},
        {"more than an hour ahead", 1h + 2s, 0, 0s, SiteTimeReading::Verdict::Wild},
        {"more than an hour behind", -3h, 0, 0s, SiteTimeReading::Verdict::Wild},
        {"Date header a minute apart", 10s, 0, 60s, SiteTimeReading::Verdict::DateDisagrees},
        {"Date header ten seconds behind", 0s, 0, -10s, SiteTimeReading::Verdict::DateDisagrees},
        {"Date header a second apart", 10s, 0, 1s, SiteTimeReading::Verdict::Trusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::FakeClock machine(TimePoint(1'800'000'000s) + 250ms);
        SiteTimePage page(machine, c.offset, 4ms);
        page.failAt = c.failAt;
        page.dateSkew = c.dateSkew;
        const SiteTimeReading reading = measureSiteTime(page, machine);
        EXPECT_EQ(reading.verdict, c.verdict);
        // Both failing cases, whether the first or the third reading fails, report the same "no
        // answer" message.
        if (c.verdict == SiteTimeReading::Verdict::Failed) {
            EXPECT_EQ(reading.message, "no answer");
        }
    }
}

TEST(SiteTimeMeter, APageWithoutTimeOrWithoutDateHeader) {
    core::FakeClock machine(TimePoint(1'800'000'000s));
    struct NoTime : TimePageSource {
        std::optional<std::string> fetch(std::string&) override { return "<HTML>moved</HTML>"; }
    } noTime;
    const SiteTimeReading unreadable = measureSiteTime(noTime, machine);
    EXPECT_EQ(unreadable.verdict, SiteTimeReading::Verdict::Failed);
    // A page that answers but carries no readable time fails with its own text, not with "no
    // answer".
    EXPECT_EQ(unreadable.message, core::text(core::TextId::ClockServerChanged));

    // Without a Date header the page is measured all the same, with nothing to check it by.
    SiteTimePage page(machine, 30s, 2ms);
    page.sendDate = false;
    const SiteTimeReading reading = measureSiteTime(page, machine);
    EXPECT_TRUE(reading.trusted());
    EXPECT_FALSE(reading.dateOffset.has_value());
    EXPECT_LE(abs(reading.offset - duration_cast<microseconds>(30s)),
              2 * reading.uncertainty + 1us);
}

TEST(SiteTimeMeter, AWaitThatIsInterruptedCancels) {
    core::FakeClock machine(TimePoint(1'800'000'000s));
    SiteTimePage page(machine, 3s, 2ms);
    // The interrupt is raised before measuring starts, so the first wait after the first fetch
    // ends the measurement.
    machine.interrupt();
    EXPECT_EQ(measureSiteTime(page, machine).verdict, SiteTimeReading::Verdict::Cancelled);
    // Exactly one fetch is made, which shows the interrupt is noticed before any second reading.
    EXPECT_EQ(page.fetches, 1);
}

// Only the form "Day, DD Mon YYYY HH:MM:SS GMT" is accepted. Other date layouts, a zone other than
// GMT, an unknown month, hour 24, a non-digit day and empty text all give nullopt.
TEST(HttpDate, ReadsOnlyTheServersFixedForm) {
    struct Case {
        const char* text;
        std::optional<TimePoint> moment;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", system_clock::from_time_t(784111777)},
        {"Thu, 01 Jan 1970 00:00:00 GMT", system_clock::from_time_t(0)},
        {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"Sun Nov  6 08:49:37 1994", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt},
        {"Sun, 0x Nov 1994 08:49:37 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHttpDate(c.text), c.moment);
    }
}

TEST(PageMoment, TakesTheDayNearestTheMachinesTime) {
    // Rounding 1'800'000'000 s down to a multiple of 86400 gives the start of that UTC day, and
    // adding 12 h gives noon; midnight is the start of the following day.
    const TimePoint noon = system_clock::from_time_t(1'800'000'000 - 1'800'000'000 % 86400) + 12h;
    const TimePoint midnight = noon + 12h;
    struct Case {
        TimePoint near;
        UtcTimeOfDay shown;
        TimePoint moment;
    } cases[] = {
        {noon, {12, 0, 5}, noon + 5s},
        {midnight - 2s, {0, 0, 1}, midnight + 1s},  // the site is already in the next day
        {midnight + 2s, {23, 59, 59}, midnight - 1s},
    };
    // The page shows only a time of day, so pageMoment picks the day that brings it nearest to
    // `near`. For example, 2 s before midnight, a shown 00:00:01 means 3 s ahead in the next day
    // rather than almost 24 h back.
    for (const Case& c : cases) EXPECT_EQ(pageMoment(c.shown, c.near), c.moment);
}

}  // namespace
}  // namespace sorvikan::tools
