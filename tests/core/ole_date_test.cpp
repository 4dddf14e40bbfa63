/*
 * Tests OleDate, a day count from 0.0 at 1899-12-30 whose fraction is the time of day: invalid and
 * null values compare false in every direction, calendar parts convert both ways with out-of-range
 * parts rejected, adding seconds moves through the calendar, and a time_t survives a round trip.
 */
#include "core/ole_date.h"

#include <gtest/gtest.h>

namespace sorvikan::core {
namespace {

TEST(OleDate, InvalidComparesFalseEverywhere) {
    // Both invalid and null are unordered against a real date.
    OleDate v(45000.5), bad = OleDate::invalid(), null = OleDate::null();
    for (OleDate other : {bad, null}) {
        EXPECT_FALSE(v == other);
        EXPECT_FALSE(v != other);
        EXPECT_FALSE(v < other);
        EXPECT_FALSE(other < v);
        EXPECT_FALSE(v <= other);
        EXPECT_FALSE(other >= v);
        EXPECT_FALSE(other > v);
    }
    EXPECT_FALSE(bad == bad);
    EXPECT_TRUE(v == OleDate(45000.5));
    EXPECT_TRUE(OleDate(1.0) < v);
}

TEST(OleDate, CalendarConversions) {
    struct Case {
        int y, mo, d, h, mi, s;
        double value;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, -1.25},  // before the epoch the fraction still counts forward
        {2000, 2, 29, 12, 0, 0, 36585.5}, {2026, 12, 16, 22, 30, 0, 46372.9375},
    };
    // Each case is built from parts and also read back from its value: 0.9375 of a day is 22.5
    // hours, so 46372.9375 reads as 22:30.
    for (const auto& c : cases) {
        OleDate d = OleDate::fromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(d.isValid());
        EXPECT_DOUBLE_EQ(d.value(), c.value) << c.y << "-" << c.mo << "-" << c.d;
        auto tm = OleDate(c.value).toTm();
        ASSERT_TRUE(tm);
        EXPECT_EQ(tm->tm_year + 1900, c.y);
        EXPECT_EQ(tm->tm_mon + 1, c.mo);
        EXPECT_EQ(tm->tm_mday, c.d);
        EXPECT_EQ(tm->tm_hour, c.h);
        EXPECT_EQ(tm->tm_min, c.mi);
    }
    EXPECT_EQ(OleDate(0.0).toTm()->tm_wday, 6);  // 1899-12-30 was a Saturday
    // 2023 is not a leap year, so February 29 is rejected.
    EXPECT_FALSE(OleDate::fromParts(2023, 2, 29).isValid());
    EXPECT_FALSE(OleDate::fromParts(2023, 1, 1, 24).isValid());
    EXPECT_FALSE(OleDate::invalid().toTm());
    // A value far outside any calendar year gives no tm.
    EXPECT_FALSE(OleDate(1e300).toTm());
}

TEST(OleDate, SecondsArithmeticAndLocalTime) {
    OleDate d = OleDate::fromParts(2026, 12, 31, 23, 59, 30);
    auto t = d.addSeconds(45).toTm();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tm_year + 1900, 2027);
    EXPECT_EQ(t->tm_min, 0);
    EXPECT_EQ(t->tm_sec, 15);
    // -1.25 is 1899-12-29 06:00; a day later is 1899-12-30 06:00, which is 0.25, not the raw sum
    // -0.25.
    EXPECT_DOUBLE_EQ(OleDate(-1.25).addSeconds(86400).value(), 0.25);

    std::time_t now = 1'800'000'000;
    auto round = OleDate::fromTimeT(now).toTimeT();
    ASSERT_TRUE(round);
    EXPECT_EQ(*round, now);
}

}  // namespace
}  // namespace sorvikan::core
