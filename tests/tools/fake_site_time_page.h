#pragma once

// A time page on a site whose clock runs some way from a fake machine clock.

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "tools/clock_sync.h"

namespace sorvikan::tools::testing {

inline std::string utcText(core::Clock::TimePoint at, const char* format) {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(floor<seconds>(at));
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// A time page on a site whose clock runs `offset` from the fake machine's: each answer is made
// half a round trip after the question and arrives half a round trip later, and shows the whole
// second the site's clock was in (its Date header too, unless told to say otherwise).
class SiteTimePage : public TimePageSource {
public:
    SiteTimePage(core::FakeClock& machine, std::chrono::nanoseconds siteOffset,
                 std::chrono::nanoseconds roundTrip)
        : offset(siteOffset), m_machine(machine), m_roundTrip(roundTrip) {}

    std::optional<std::string> fetch(std::string& error) override {
        ++fetches;
        m_machine.advance(m_roundTrip / 2);
        if (fetches == failAt || failing) {
            error = "no answer";
            return std::nullopt;
        }
        const core::Clock::TimePoint site = m_machine.now() + offset;
        m_date = sendDate ? utcText(site + dateSkew, "%a, %d %b %Y %H:%M:%S GMT") : "";
        m_machine.advance(m_roundTrip - m_roundTrip / 2);
        if (afterAnswer) afterAnswer();
        return "<HTML><BODY><PRE>" + utcText(site, "%Y-%m-%d %H:%M:%S") +
               " UTC</PRE></BODY></HTML>";
    }
    std::string answerDate() const override { return m_date; }

    // The site's clock minus the machine's.
    std::chrono::nanoseconds offset;
    int fetches = 0;
    // The reading that fails (counted from 1), or every one.
    int failAt = 0;
    bool failing = false;
    bool sendDate = true;
    std::chrono::seconds dateSkew{0};
    // Runs as each answer has arrived.
    std::function<void()> afterAnswer;

private:
    core::FakeClock& m_machine;
    std::chrono::nanoseconds m_roundTrip;
    std::string m_date;
};

}  // namespace sorvikan::tools::testing
