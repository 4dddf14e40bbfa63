#pragma once

// Clock synchronisation: a public time page prints the current UTC time of day, and the local
// clock is set from it. Only the time of day comes from the page; the date stays the clock's own.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/site_config.h"

namespace sorvikan::net {
class HttpClient;
class InternetSession;
}  // namespace sorvikan::net

namespace sorvikan::tools {

struct UtcTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The "HH:MM:SS" right before the page's first " UTC"; nullopt when there is none or the
// fields are no time of day.
std::optional<UtcTimeOfDay> readTimePage(std::string_view page);

// The local time zone: its bias in minutes at a moment (local time = UTC - bias).
class ZoneBias {
public:
    virtual ~ZoneBias() = default;
    virtual int biasMinutes(core::Clock::TimePoint at) const = 0;
};

// The C library's zone, daylight saving included.
class SystemZoneBias : public ZoneBias {
public:
    int biasMinutes(core::Clock::TimePoint at) const override;
};

class FixedZoneBias : public ZoneBias {
public:
    explicit FixedZoneBias(int biasMinutes) : m_bias(biasMinutes) {}
    int biasMinutes(core::Clock::TimePoint) const override { return m_bias; }

private:
    int m_bias;
};

// The moment that shows the page's time of day on the local clock, on the local date that puts
// it nearest to now: a clock a few seconds off near midnight is moved by those seconds, not by a
// day. Whole seconds.
core::Clock::TimePoint syncedTime(const UtcTimeOfDay& utc, core::Clock::TimePoint now,
                                  int biasMinutes);

// Where the page comes from.
class TimePageSource {
public:
    virtual ~TimePageSource() = default;
    // The page's text, or nullopt with the user's message (CP932) in error.
    virtual std::optional<std::string> fetch(std::string& error) = 0;
    // The Date header of the last answer as it came; empty when there was none.
    virtual std::string answerDate() const { return {}; }
    // Any thread: a fetch in progress ends at once, and later ones fail.
    virtual void cancel() {}
};

// TimePageUrl over HTTP, apart from the site's session: an agent of its own, no cookies, the
// site's ConnectTo route. One read of at most 1023 bytes is the answer. Fetches one after
// another keep their connection, so that only the first pays for opening it.
class HttpTimePage : public TimePageSource {
public:
    explicit HttpTimePage(const core::SiteConfig& site,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~HttpTimePage() override;

    std::optional<std::string> fetch(std::string& error) override;
    std::string answerDate() const override;
    void cancel() override;

private:
    std::string m_url;
    std::unique_ptr<net::InternetSession> m_session;
    std::unique_ptr<net::HttpClient> m_client;
    std::string m_answerDate;
};

struct ClockReading {
    // The page was read and the time it gives worked out.
    bool ok = false;
    // synchroniseClock: the clock took the time.
    bool clockSet = false;
    // Why reading or setting failed, for the user (CP932); empty when nothing failed.
    std::string message;
    UtcTimeOfDay utc;
    core::Clock::TimePoint clockBefore;
    core::Clock::TimePoint target;
    // target - clockBefore.
    std::chrono::milliseconds offset() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(target - clockBefore);
    }
};

// Reads the page and works out the local time it gives; the clock is not touched.
ClockReading readClock(TimePageSource& page, const core::Clock& clock, const ZoneBias& zone);

// readClock, then sets the clock; a clock that refuses leaves clockSet false with the
// administrator message.
ClockReading synchroniseClock(TimePageSource& page, core::Clock& clock, const ZoneBias& zone);

}  // namespace sorvikan::tools
