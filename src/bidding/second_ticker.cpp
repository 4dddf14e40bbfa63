#include "bidding/second_ticker.h"

#include <optional>

namespace sorvikan::bidding {

SecondTicker::SecondTicker(core::Clock& clock, std::chrono::milliseconds margin, Wait wait)
    : m_clock(clock),
      m_margin(margin),
      m_wait(wait ? std::move(wait)
                  : Wait([&clock](TimePoint deadline) { return clock.sleepUntil(deadline); })) {}

SecondTicker::TimePoint SecondTicker::nextTick(TimePoint now, std::chrono::milliseconds margin) {
    // Counted from now − margin: a tick just taken (now a little past second + margin) moves on
    // to the next second, while a moment between the second and its margin still gets this one.
    return nextSecondTick(now - margin, margin);
}

SecondTicker::TimePoint SecondTicker::nextSecondTick(TimePoint now,
                                                     std::chrono::milliseconds margin) {
    return std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1) + margin;
}

void SecondTicker::run(const std::function<bool()>& tick) {
    std::optional<TimePoint> last;
    while (!m_stopped.load()) {
        TimePoint deadline = nextTick(m_clock.now(), m_margin);
        // The clock may be moved back (site time measured anew). A step that would only bring
        // the second just ticked again is waited out; a longer one is followed to the clock's
        // next second rather than waited out for as long: a reservation that fired in those
        // seconds does not fire again, its status says so.
        if (last && deadline == *last) deadline += std::chrono::seconds(1);
        for (;;) {
            m_wait(deadline);
            if (m_stopped.load()) return;
            const TimePoint now = m_clock.now();
            if (now >= deadline) break;
            const TimePoint sooner = nextTick(now, m_margin);
            if (sooner + std::chrono::seconds(1) < deadline) deadline = sooner;
        }
        last = deadline;
        if (!tick()) return;
    }
}

void SecondTicker::stop() {
    m_stopped.store(true);
    m_clock.interrupt();
}

}  // namespace sorvikan::bidding
