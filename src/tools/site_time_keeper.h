#pragma once

// Keeps the site's time: measures the offset between the site's clock and the machine's at the
// start, every ten minutes and about a minute before each bid window opens, on a thread of its
// own, and puts every trusted measurement into the clock the scheduler reads. A measurement
// that is not trusted changes nothing: the last trusted offset stays (none at first, which is
// the machine's own time). It also measures soon after the machine's clock was stepped (the
// clock has followed the step already) and when the answers' Date headers disagree with the
// site's time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/site_time_clock.h"
#include "tools/site_date_check.h"
#include "tools/site_time_meter.h"

namespace sorvikan::core {
class CVeltoDoc;
}

namespace sorvikan::tools {

class SiteTimeKeeper {
public:
    using Offset = core::SiteTimeClock::Offset;

    struct Options {
        std::chrono::minutes period{10};
        // How long before a bid window opens it is measured again.
        std::chrono::seconds beforeWindow{60};
        SiteTimeMeterOptions meter;
        // Any thread, after a measurement ended: a front end that sleeps between ticks wakes.
        std::function<void()> onMeasured;
        // Measurements run inside tick() on the calling thread (tests on a fake clock).
        bool measureOnCaller = false;
        // The Date headers of the jobs' answers; none when they are not looked at.
        std::shared_ptr<SiteDateCheck> dateCheck;
    };

    enum class Occasion { Start, Periodic, BeforeWindow, Asked, AfterStep, DateDisagrees };

    struct Report {
        Occasion occasion = Occasion::Start;
        // Set when the report tells of a step of the machine's clock that the site's time did
        // not follow (reading is then empty: the measurement comes in a report of its own).
        std::optional<core::SiteTimeClock::MachineStep> step;
        SiteTimeReading reading;
        // The offset in use before and after the measurement; nullopt while site time is the
        // machine's own (nothing trusted yet).
        std::optional<Offset> before;
        std::optional<Offset> after;
    };

    // The page is read on the keeper's thread, which waits on waitClock between readings (a
    // clock of its own, so that its interrupt on destruction reaches no other waiter).
    SiteTimeKeeper(core::SiteTimeClock& clock, std::unique_ptr<TimePageSource> page,
                   std::shared_ptr<core::Clock> waitClock, Options options);
    ~SiteTimeKeeper();
    SiteTimeKeeper(const SiteTimeKeeper&) = delete;
    SiteTimeKeeper& operator=(const SiteTimeKeeper&) = delete;

    // Owner thread, once a tick: starts the measurement that is due (the first one at the first
    // tick) unless one runs, and hands over the steps of the machine's clock followed and the
    // measurements that ended since, oldest first.
    std::vector<Report> tick(const core::CVeltoDoc& doc);
    // Site time is as well known as it will be for a while: the first measurement has given its
    // first estimate (the tick may go by it), or has ended, trusted or not.
    bool settled() const;
    // Any thread: measure at the next tick (the machine's clock was set).
    void measureSoon();

    // The earliest opening, in whole local seconds, of a reservation window that may still
    // fire and opens after `after`; nullopt when none.
    static std::optional<std::int64_t> nextWindowOpening(const core::CVeltoDoc& doc,
                                                         std::int64_t after);

private:
    std::vector<Report> takeReports();
    void request(Occasion occasion);
    void measure(Occasion occasion);
    void serve();
    std::optional<Occasion> dueOccasion(const core::CVeltoDoc& doc);

    core::SiteTimeClock& m_clock;
    std::unique_ptr<TimePageSource> m_page;
    std::shared_ptr<core::Clock> m_waitClock;
    Options m_options;

    // Owner thread only.
    bool m_begun = false;
    bool m_stepped = false;
    core::Clock::TimePoint m_lastStart;
    // Site time (whole local seconds) when the last measurement began, and the next window
    // opening no measurement has covered yet, with when it was last looked for.
    std::optional<std::int64_t> m_lastStartSite;
    std::optional<std::int64_t> m_nextOpening;
    std::optional<std::int64_t> m_openingScannedAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Occasion> m_pending;
    bool m_busy = false;
    bool m_asked = false;
    bool m_settled = false;
    bool m_stopping = false;
    std::vector<Report> m_reports;
    std::thread m_thread;
};

}  // namespace sorvikan::tools
