#pragma once

// The system clock as the engine sees it: read the time, wait for a moment, and (for the clock
// synchronisation) set the local time. Tests use FakeClock; nothing in a test or benchmark ever
// sets the machine's real clock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/ole_date.h"

namespace sorvikan::core {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // Blocks until now() >= deadline, or until interrupt() is called; false when interrupted.
    virtual bool sleepUntil(TimePoint deadline) = 0;
    // Blocks for the time to pass, whatever happens to the clock meanwhile (a step back of the
    // machine's clock does not make it longer), or until interrupt(); false when interrupted.
    virtual bool sleepFor(std::chrono::nanoseconds span) { return sleepUntil(now() + span); }
    virtual void interrupt() = 0;
    // Sets the machine's time; false with a reason when the process has no right to.
    virtual bool setTime(TimePoint time, std::string& error) = 0;

    // The local time as the list file and the pages hold it.
    OleDate nowLocal() const {
        return OleDate::fromTimeT(std::chrono::system_clock::to_time_t(now()));
    }
};

// The machine's clock.
class SystemClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    bool sleepUntil(TimePoint deadline) override;
    bool sleepFor(std::chrono::nanoseconds span) override;
    void interrupt() override;
    bool setTime(TimePoint time, std::string& error) override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};

// A clock that moves only when told to; sleepUntil returns at once after moving the time to the
// deadline, so loops driven by it run without waiting. Setting it changes only itself.
class FakeClock : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{}) : m_now(start) {}

    TimePoint now() const override;
    bool sleepUntil(TimePoint deadline) override;
    void interrupt() override;
    bool setTime(TimePoint time, std::string& error) override;

    void advance(std::chrono::nanoseconds by);
    void set(TimePoint time);
    // When set, setTime fails with this reason (a process without the right).
    void refuseSetting(std::string reason);

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
    bool m_interrupted = false;
    std::string m_refusal;
};

}  // namespace sorvikan::core
