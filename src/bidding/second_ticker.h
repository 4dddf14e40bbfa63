#pragma once

// Calls a function once a second, just after each second of the clock begins, so that a
// reservation due in a given second fires at its start rather than up to a second late. With a
// FakeClock the loop runs without waiting.

#include <atomic>
#include <chrono>
#include <functional>

#include "core/clock.h"

namespace sorvikan::bidding {

class SecondTicker {
public:
    using TimePoint = core::Clock::TimePoint;
    // How long past the second a tick comes: enough for the local time read in the tick to be
    // in the new second, however the clock rounds.
    static constexpr std::chrono::milliseconds kDefaultMargin{5};
    // Waits until the moment, or less: the ticker checks the clock afterwards and waits again
    // when it is early. A front end with work of its own to do while waiting (job ends to
    // deliver) passes its own; the clock's sleepUntil by default. The result is not used.
    using Wait = std::function<bool(TimePoint deadline)>;

    explicit SecondTicker(core::Clock& clock, std::chrono::milliseconds margin = kDefaultMargin,
                          Wait wait = {});

    // The next tick after `now`: the start of the next second plus the margin.
    static TimePoint nextTick(TimePoint now, std::chrono::milliseconds margin);
    // The tick of the second after the one `now` is in. For a timer that ticks each time it
    // fires without reading the clock again (the desktop window's): a clock that has not moved
    // past the tick just taken (a stand-in clock) never gets that second twice.
    static TimePoint nextSecondTick(TimePoint now, std::chrono::milliseconds margin);

    // Waits for each tick and calls tick() there, until tick() returns false or stop() is
    // called. A wait that ends early is resumed, so tick() never runs before its moment.
    void run(const std::function<bool()>& tick);
    // Any thread: run() returns at its next wait (a wait of the clock's own is woken).
    void stop();
    bool stopped() const { return m_stopped.load(); }

private:
    core::Clock& m_clock;
    const std::chrono::milliseconds m_margin;
    const Wait m_wait;
    std::atomic<bool> m_stopped{false};
};

}  // namespace sorvikan::bidding
