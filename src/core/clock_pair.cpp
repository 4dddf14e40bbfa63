/*
 * Reads the real-time and boot-time clocks as one pair, and fakes such a pair over a FakeClock.
 * Between readings, StepWatch tracks how far apart the two clocks are, which changes only when the
 * real-time clock is stepped. look reports a change only past the threshold and keeps the old
 * baseline otherwise. settle always takes the new difference as the baseline.
 */
#include "core/clock_pair.h"

#include <time.h>

namespace sorvikan::core {

namespace {

std::chrono::nanoseconds readClock(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// The real-time clock minus the counting clock: constant but for steps.
std::chrono::nanoseconds difference(const ClockPair::Reading& reading) {
    return reading.real.time_since_epoch() - reading.passed;
}

}  // namespace

ClockPair::Reading SystemClockPair::read() const {
    // The real-time clock between two readings of the counting one: a thread preempted between
    // them would make the pair disagree, so such a reading is taken again.
    constexpr std::chrono::milliseconds kTight{5};
    // At most four attempts: the fourth reading is returned however wide its bracket.
    for (int attempt = 0;; ++attempt) {
        const std::chrono::nanoseconds before = readClock(CLOCK_BOOTTIME);
        const std::chrono::nanoseconds real = readClock(CLOCK_REALTIME);
        const std::chrono::nanoseconds after = readClock(CLOCK_BOOTTIME);
        if (after - before <= kTight || attempt == 3)
            return {Clock::TimePoint(std::chrono::duration_cast<Clock::TimePoint::duration>(real)),
                    before + (after - before) / 2};
    }
}

FakeClockPair::FakeClockPair(std::shared_ptr<FakeClock> real) : m_real(std::move(real)) {}

ClockPair::Reading FakeClockPair::read() const {
    const Clock::TimePoint real = m_real->now();
    // passed is the fake time minus all steps, so real minus passed equals the total stepped.
    return {real, real.time_since_epoch() - std::chrono::nanoseconds(m_steppedNs.load())};
}

void FakeClockPair::step(std::chrono::nanoseconds by) {
    m_real->advance(by);
    m_steppedNs += by.count();
}

std::optional<std::chrono::nanoseconds> StepWatch::look(const ClockPair::Reading& reading) {
    const std::chrono::nanoseconds now = difference(reading);
    if (!m_accounted) {
        m_accounted = now;
        return std::nullopt;
    }
    const std::chrono::nanoseconds step = now - *m_accounted;
    // Within ±500 ms the baseline stays, so small steps add up: two 300 ms steps report 600 ms at
    // the second look.
    if (step <= kThreshold && -step <= kThreshold) return std::nullopt;
    m_accounted = now;
    return step;
}

std::optional<std::chrono::nanoseconds> StepWatch::settle(const ClockPair::Reading& reading) {
    const std::chrono::nanoseconds now = difference(reading);
    const std::optional<std::chrono::nanoseconds> was = m_accounted;
    m_accounted = now;
    if (!was) return std::nullopt;
    return now - *was;
}

}  // namespace sorvikan::core
