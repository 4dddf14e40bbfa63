/*
 * Tests the clock tools. readTimePage finds an H:MM:SS time just before " UTC" in a page.
 * synchroniseClock and readClock fetch that page through a TimePageSource and compare its time of
 * day with a Clock, and synchroniseClock also sets the clock. FakeTimePage serves a fixed page or
 * a failure text, while core::FakeClock and FixedZoneBias stand in for the system clock and the
 * time zone. utc() builds exact UTC instants for the expected results.
 */
#include "tools/clock_sync.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::tools {
namespace {

using namespace std::chrono_literals;
using TimePoint = core::Clock::TimePoint;

// timegm reads tm as UTC, unlike mktime, so the instants do not depend on the zone of the machine
// that runs the tests.
TimePoint utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return std::chrono::system_clock::from_time_t(::timegm(&tm));
}

class FakeTimePage : public TimePageSource {
public:
    // A non-empty failure text wins over the page and is passed back through error.
    std::optional<std::string> fetch(std::string& error) override {
        ++fetches;
        if (!failure.empty()) {
            error = failure;
            return std::nullopt;
        }
        return page;
    }
    std::string page;
    std::string failure;
    int fetches = 0;
};

TEST(ClockSync, ReadsTheTimeBeforeUtc) {
    struct Case {
        const char* page;
        std::optional<std::tuple<int, int, int>> time;
    };
    // The first time followed by UTC is read. The hour may have one digit, but minutes and seconds
    // need two, and hour 24 or minute 60 is refused.
    const Case cases[] = {
        {"<HTML><BODY><PRE>2026-12-16 23:45:36 UTC</PRE></BODY></HTML>", std::tuple{23, 45, 36}},
        {"now: 9:05:03 UTC", std::tuple{9, 5, 3}},
        {"00:00:00 UTC, earlier 11:11:11 UTC", std::tuple{0, 0, 0}},
        {"2026-12-16 23:45:36 GMT", std::nullopt},
        {"5:36 UTC", std::nullopt},  // too short to hold a time; nothing before the page is read
        {"12:3x:00 UTC", std::nullopt},
        {"24:00:00 UTC", std::nullopt},
        {"12:60:00 UTC", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto time = readTimePage(c.page);
        ASSERT_EQ(time.has_value(), c.time.has_value());
        if (time) {
            EXPECT_EQ(std::tuple(time->hour, time->minute, time->second), *c.time);
        }
    }
}

TEST(ClockSync, SetsTheLocalTimeOfDayAtEveryZoneOffset) {
    struct Case {
        const char* zone;
        int bias;  // minutes, local = UTC - bias
        TimePoint clock;
        UtcTimeOfDay page;
        TimePoint expected;
    };
    // Tokyo, bias -540: the clock at 14:59:50 UTC reads 23:59:50 local, and the page says 15:00:05
    // UTC, which is 00:00:05 local. The clock moves 15 s forward across midnight, not a day back.
    const Case cases[] = {
        // Local midnight exactly: 15:00 UTC in Tokyo is 00:00, never hour 24; the clock a few
        // seconds before midnight moves to the next day, not a day back.
        {"Tokyo, just before midnight",
         -540,
         utc(2026, 12, 16, 14, 59, 50),
         {15, 0, 5},
         utc(2026, 12, 16, 15, 0, 5)},
        {"Tokyo, clock ahead past midnight",
         -540,
         utc(2026, 12, 16, 15, 0, 20),
         {14, 59, 58},
         utc(2026, 12, 16, 14, 59, 58)},
        {"New York", 300, utc(2026, 12, 16, 14, 59, 50), {15, 0, 5}, utc(2026, 12, 16, 15, 0, 5)},
        {"India, half an hour",
         -330,
         utc(2026, 12, 16, 3, 0, 0),
         {2, 59, 30},
         utc(2026, 12, 16, 2, 59, 30)},
        {"UTC", 0, utc(2026, 12, 31, 23, 59, 59), {0, 0, 1}, utc(2027, 1, 1, 0, 0, 1)},
        {"Hawaii, just after midnight",
         600,
         utc(2026, 12, 17, 10, 0, 2),
         {9, 59, 58},
         utc(2026, 12, 17, 9, 59, 58)},
        {"Tokyo, clock three hours slow",
         -540,
         utc(2026, 12, 16, 3, 0, 0),
         {6, 0, 0},
         utc(2026, 12, 16, 6, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        core::FakeClock clock(c.clock);
        FakeTimePage page;
        char text[64];
        // Only the time of day counts: the page's date is 2000-01-01, yet the expected dates
        // follow the clock.
        std::snprintf(text, sizeof text, "<PRE>2000-01-01 %02d:%02d:%02d UTC</PRE>", c.page.hour,
                      c.page.minute, c.page.second);
        page.page = text;
        // The bias is in minutes, with local = UTC − bias, so -540 is nine hours ahead of UTC.
        const ClockReading reading = synchroniseClock(page, clock, FixedZoneBias(c.bias));
        ASSERT_TRUE(reading.ok) << core::cp932::toUtf8(reading.message);
        EXPECT_TRUE(reading.clockSet);
        EXPECT_TRUE(reading.message.empty());
        EXPECT_EQ(clock.now(), c.expected);
        // offset() is the change made to the clock: the new time minus the old one, in
        // milliseconds.
        EXPECT_EQ(reading.offset(),
                  std::chrono::duration_cast<std::chrono::milliseconds>(c.expected - c.clock));
    }
}

TEST(ClockSync, FailuresLeaveTheClockAlone) {
    const TimePoint start = utc(2026, 12, 16, 3, 0, 0);
    struct Case {
        const char* name;
        std::string page;
        std::string failure;
        std::string refusal;
        core::TextId message;
        bool read;
    };
    // A fetch error gives ClockServerUnreachable with ok false, and a page without a readable time
    // gives ClockServerChanged. A refused set gives ClockNotPermitted with ok true, because the
    // time was read. In all three the clock keeps its start time.
    const std::vector<Case> cases = {
        {"no connection", "", std::string(core::text(core::TextId::ClockServerUnreachable)), "",
         core::TextId::ClockServerUnreachable, false},
        {"page without UTC", "<html>maintenance</html>", "", "", core::TextId::ClockServerChanged,
         false},
        {"no right to set the clock", "03:00:10 UTC", "", "Operation not permitted",
         core::TextId::ClockNotPermitted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::FakeClock clock(start);
        // The fake clock then rejects any attempt to set it, reporting the given text.
        if (!c.refusal.empty()) clock.refuseSetting(c.refusal);
        FakeTimePage page;
        page.page = c.page;
        page.failure = c.failure;
        const ClockReading reading = synchroniseClock(page, clock, FixedZoneBias(-540));
        EXPECT_EQ(reading.ok, c.read);
        EXPECT_FALSE(reading.clockSet);
        EXPECT_EQ(reading.message, core::text(c.message));
        EXPECT_EQ(clock.now(), start);
    }
}

TEST(ClockSync, ReadingAloneNeverSets) {
    core::FakeClock clock(utc(2026, 12, 16, 3, 0, 0));
    FakeTimePage page;
    page.page = "03:00:10 UTC";
    // readClock reports the 10 s offset between the page and the clock without moving the clock.
    const ClockReading reading = readClock(page, clock, FixedZoneBias(0));
    EXPECT_TRUE(reading.ok);
    EXPECT_FALSE(reading.clockSet);
    EXPECT_EQ(reading.offset(), 10s);
    EXPECT_EQ(clock.now(), utc(2026, 12, 16, 3, 0, 0));
}

}  // namespace
}  // namespace sorvikan::tools
