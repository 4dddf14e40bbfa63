#pragma once

// The machine's real-time clock read together with a clock that only counts the time that
// passes, a suspend included. The real-time clock can be stepped (NTP correcting it after a
// resume, the user setting it); the counting clock cannot, so the difference between the two
// moves only when the real-time clock is stepped. A clock that stops while the machine sleeps
// would not do: every suspend would look like a step.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "core/clock.h"

namespace sorvikan::core {

class ClockPair {
public:
    struct Reading {
        Clock::TimePoint real;
        // Time counted since some fixed moment (the boot), suspends included.
        std::chrono::nanoseconds passed{};
    };

    virtual ~ClockPair() = default;
    // Any thread.
    virtual Reading read() const = 0;
};

// CLOCK_REALTIME (the system clock) with CLOCK_BOOTTIME.
class SystemClockPair final : public ClockPair {
public:
    Reading read() const override;
};

// A fake machine clock with the time that passed: every move of the fake clock counts as time
// passing, except those made by step(), which the machine's clock takes alone.
class FakeClockPair final : public ClockPair {
public:
    explicit FakeClockPair(std::shared_ptr<FakeClock> real);
    Reading read() const override;
    void step(std::chrono::nanoseconds by);

private:
    std::shared_ptr<FakeClock> m_real;
    std::atomic<long long> m_steppedNs{0};
};

// Tells the steps of the real-time clock from the time that passed, one look at a time. Small
// differences are left to add up: a look only reports once they come to more than the
// threshold, and then reports all of them. Not thread-safe.
class StepWatch {
public:
    // Two clocks read one after the other differ by far less; a second of suspend is not
    // mistaken either, as the counting clock keeps counting through it.
    static constexpr std::chrono::milliseconds kThreshold{500};

    // How far the real-time clock was stepped since the steps were last taken into account;
    // nullopt while that is no more than the threshold (and at the first look).
    std::optional<std::chrono::nanoseconds> look(const ClockPair::Reading& reading);
    // Every step so far taken into account, however small (the offset was measured anew, or
    // the caller followed the move itself). nullopt at the first look.
    std::optional<std::chrono::nanoseconds> settle(const ClockPair::Reading& reading);

private:
    std::optional<std::chrono::nanoseconds> m_accounted;
};

}  // namespace sorvikan::core
