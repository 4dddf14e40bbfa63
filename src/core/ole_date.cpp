/*
 * Converts between OLE date values (days since 1899-12-30, with the time of day as the fraction)
 * and calendar fields or time_t. Dates become day counts from 1970-01-01 through daysFromCivil and
 * go back through civilFromDays, shifted by kOleEpoch. A negative value keeps its time of day as a
 * positive fraction, so linearSeconds and fromLinearSeconds map values onto a straight seconds
 * scale and back; addition and rounding work on that scale across the epoch.
 */
#include "core/ole_date.h"

#include <cmath>

namespace sorvikan::core {
namespace {

constexpr long long kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the leap day falls at the end
    // of the shifted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
    long long y;
    unsigned m, d;
};

constexpr Civil civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// The OLE epoch as a day count from 1970-01-01; subtracting it turns a civil day count into an OLE
// day count.
constexpr long long kOleEpoch = daysFromCivil(1899, 12, 30);

constexpr bool isLeap(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
constexpr int daysInMonth(long long y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Seconds since the OLE epoch on a straight line; the OLE value keeps the time of day positive
// even for days before the epoch.
double linearSeconds(double v) {
    // Example: -1.25 (1899-12-29 06:00) gives days -1 and frac 0.25, so -86400 + 21600 = -64800
    // seconds.
    double days = std::trunc(v);
    double frac = std::fabs(v - days);
    return days * kSecondsPerDay + frac * kSecondsPerDay;
}

double fromLinearSeconds(double s) {
    // floor rather than trunc: -64800 gives days -1 and frac 0.25, which is rebuilt as -1.25.
    double days = std::floor(s / kSecondsPerDay);
    double frac = (s - days * kSecondsPerDay) / kSecondsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

}  // namespace

OleDate OleDate::fromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return invalid();
    long long days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch;
    double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // A day before the epoch subtracts its time: 1899-12-29 06:00 is days -1 and time 0.25, so the
    // value is -1.25.
    return OleDate(days >= 0 ? double(days) + time : double(days) - time);
}

OleDate OleDate::fromTm(const std::tm& t) {
    return fromParts(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

OleDate OleDate::fromTimeT(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return invalid();
    return fromTm(local);
}

std::optional<std::tm> OleDate::toTm() const {
    if (!isValid() || !std::isfinite(m_value)) return std::nullopt;
    double s = linearSeconds(m_value);
    if (s < -2'000'000'000'000.0 || s > 2'000'000'000'000.0) return std::nullopt;
    auto total = static_cast<long long>(std::llround(s));
    // Floor division, so a negative total keeps its seconds of the day positive: -64800 gives days
    // -1 and secs 21600, which is 06:00.
    long long days =
        total >= 0 ? total / kSecondsPerDay : -((-total + kSecondsPerDay - 1) / kSecondsPerDay);
    long long secs = total - days * kSecondsPerDay;
    Civil c = civilFromDays(days + kOleEpoch);
    if (c.y < 100 || c.y > 9999) return std::nullopt;
    std::tm t{};
    t.tm_year = static_cast<int>(c.y - 1900);
    t.tm_mon = static_cast<int>(c.m) - 1;
    t.tm_mday = static_cast<int>(c.d);
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    long long unixDays = days + kOleEpoch;
    // unixDays % 7 lies in -6..6, so adding 11 keeps the operand positive; day 0 gives 4, Thursday
    // when Sunday is 0.
    t.tm_wday = static_cast<int>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.tm_yday = static_cast<int>(unixDays - daysFromCivil(c.y, 1, 1));
    // -1 leaves mktime to decide whether daylight saving applies.
    t.tm_isdst = -1;
    return t;
}

std::optional<std::time_t> OleDate::toTimeT() const {
    auto t = toTm();
    if (!t) return std::nullopt;
    std::time_t r = std::mktime(&*t);
    if (r == static_cast<std::time_t>(-1)) return std::nullopt;
    return r;
}

OleDate OleDate::addSeconds(long long seconds) const {
    return OleDate(fromLinearSeconds(linearSeconds(m_value) + double(seconds)), m_status);
}

}  // namespace sorvikan::core
