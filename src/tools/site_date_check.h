#pragma once

// Checks the site's time as the program keeps it against the Date headers of the site's
// answers (item pages, bids) between measurements: a header that disagrees by more than its
// exchange can explain says the offset has gone stale, and asks for a measurement soon, at most
// once a minute. A Date header never sets the offset: it tells whole seconds only.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "net/answer_dates.h"

namespace sorvikan::tools {

class SiteDateCheck final : public net::AnswerDates {
public:
    // How far beyond what the exchange allows a header may be off: the site's servers need not
    // agree to the second.
    static constexpr std::chrono::seconds kTolerance{2};
    // Asks no more often than this.
    static constexpr std::chrono::seconds kAskEvery{60};

    // The site's time as the program keeps it.
    explicit SiteDateCheck(std::shared_ptr<const core::Clock> siteClock);

    void answered(std::string_view date, std::chrono::microseconds exchange) override;
    // Any thread: whether a header asked for a measurement since the last call.
    bool takeAsk();

private:
    std::shared_ptr<const core::Clock> m_clock;
    std::mutex m_mutex;
    bool m_asked = false;
    std::optional<core::Clock::TimePoint> m_lastAsk;
};

}  // namespace sorvikan::tools
