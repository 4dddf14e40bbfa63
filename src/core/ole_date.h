#pragma once

// Local date-times as the list file and the site's pages carry them: days since 1899-12-30
// 00:00 as a double, the fraction being the time of day, plus a status.

#include <compare>
#include <ctime>
#include <optional>

namespace sorvikan::core {

class OleDate {
public:
    enum class Status : int { Valid = 0, Invalid = 1, Null = 2 };

    constexpr OleDate() = default;
    constexpr OleDate(double value, Status status = Status::Valid)
        : m_value(value), m_status(status) {}

    static constexpr OleDate invalid() { return {0.0, Status::Invalid}; }
    static constexpr OleDate null() { return {0.0, Status::Null}; }

    // From calendar fields of local time; invalid when a field is out of range (month 1..12,
    // day within the month, hour 0..23, minute and second 0..59, year 100..9999).
    static OleDate fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0);
    static OleDate fromTm(const std::tm& local);
    // Local time of a moment, through the C library's time zone.
    static OleDate fromTimeT(std::time_t t);

    constexpr double value() const { return m_value; }
    constexpr Status status() const { return m_status; }
    constexpr bool isValid() const { return m_status == Status::Valid; }

    // Calendar fields (tm_year since 1900, tm_mon 0-based, tm_wday, tm_yday, tm_isdst = -1),
    // rounded to the nearest second; nullopt unless valid and within years 100..9999.
    std::optional<std::tm> toTm() const;
    // The moment this local time stands for; nullopt when it has none.
    std::optional<std::time_t> toTimeT() const;

    // Every comparison that involves a date that is not valid is false, != included.
    friend constexpr bool operator==(const OleDate& a, const OleDate& b) {
        return a.isValid() && b.isValid() && a.m_value == b.m_value;
    }
    friend constexpr bool operator!=(const OleDate& a, const OleDate& b) {
        return a.isValid() && b.isValid() && a.m_value != b.m_value;
    }
    friend constexpr bool operator<(const OleDate& a, const OleDate& b) {
        return a.isValid() && b.isValid() && a.m_value < b.m_value;
    }
    friend constexpr bool operator>(const OleDate& a, const OleDate& b) { return b < a; }
    friend constexpr bool operator<=(const OleDate& a, const OleDate& b) {
        return a.isValid() && b.isValid() && a.m_value <= b.m_value;
    }
    friend constexpr bool operator>=(const OleDate& a, const OleDate& b) { return b <= a; }

    // Adds whole seconds, keeping the status; done on the calendar so that the negative values
    // (whose fraction still counts forward from midnight) move the right way.
    OleDate addSeconds(long long seconds) const;

private:
    double m_value = 0.0;
    Status m_status = Status::Valid;
};

}  // namespace sorvikan::core
