#include "tools/site_date_check.h"

#include "tools/site_time_meter.h"

namespace sorvikan::tools {

SiteDateCheck::SiteDateCheck(std::shared_ptr<const core::Clock> siteClock)
    : m_clock(std::move(siteClock)) {}

void SiteDateCheck::answered(std::string_view date, std::chrono::microseconds exchange) {
    const std::optional<core::Clock::TimePoint> shown = parseHttpDate(date);
    if (!shown) return;
    const core::Clock::TimePoint received = m_clock->now();
    // The server wrote the header within the second it shows, somewhere between the request
    // leaving and the answer arriving.
    const bool agrees = *shown <= received + kTolerance &&
                        *shown + std::chrono::seconds(1) >= received - exchange - kTolerance;
    if (agrees) return;
    std::lock_guard lock(m_mutex);
    // A site clock moved back since the last ask is no reason to wait longer.
    if (m_lastAsk && received - *m_lastAsk < kAskEvery && received >= *m_lastAsk) return;
    m_lastAsk = received;
    m_asked = true;
}

bool SiteDateCheck::takeAsk() {
    std::lock_guard lock(m_mutex);
    const bool asked = m_asked;
    m_asked = false;
    return asked;
}

}  // namespace sorvikan::tools
