/*
 * Implements the machine clock's waits with one mutex, one condition variable and an interrupt
 * flag shared by both sleeps, and a fake clock whose time moves only through sleepUntil, advance,
 * set and setTime. The first sleep to see an interrupt consumes it, so one interrupt ends at most
 * one wait.
 */
#include "core/clock.h"

#include <time.h>

#include <cerrno>
#include <cstring>

namespace sorvikan::core {

bool SystemClock::sleepUntil(TimePoint deadline) {
    std::unique_lock lock(m_mutex);
    // The system clock's own wait: a deadline on the wall clock stays right when the clock is
    // set while waiting.
    while (!m_interrupted && std::chrono::system_clock::now() < deadline)
        m_wake.wait_until(lock, deadline);
    bool interrupted = m_interrupted;
    // Clearing the flag here keeps the interrupt one-shot: the next sleep waits normally.
    m_interrupted = false;
    return !interrupted;
}

bool SystemClock::sleepFor(std::chrono::nanoseconds span) {
    std::unique_lock lock(m_mutex);
    // Measured on the steady clock, so a step of the wall clock neither lengthens nor shortens
    // this wait.
    const auto until = std::chrono::steady_clock::now() + span;
    while (!m_interrupted && std::chrono::steady_clock::now() < until)
        m_wake.wait_until(lock, until);
    bool interrupted = m_interrupted;
    m_interrupted = false;
    return !interrupted;
}

void SystemClock::interrupt() {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    m_wake.notify_all();
}

bool SystemClock::setTime(TimePoint time, std::string& error) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    // Splits nanoseconds into seconds and the rest, e.g. 1'500'000'000 ns gives tv_sec 1 and
    // tv_nsec 500'000'000.
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        // errno is read at once, before another call can change it.
        error = std::strerror(errno);
        return false;
    }
    return true;
}

Clock::TimePoint FakeClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool FakeClock::sleepUntil(TimePoint deadline) {
    std::lock_guard lock(m_mutex);
    if (m_interrupted) {
        m_interrupted = false;
        return false;
    }
    // Never moves the fake time backwards: a deadline already past leaves it as it is.
    if (m_now < deadline) m_now = deadline;
    return true;
}

void FakeClock::interrupt() {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
}

bool FakeClock::setTime(TimePoint time, std::string& error) {
    std::lock_guard lock(m_mutex);
    // An empty refusal means setting is allowed.
    if (!m_refusal.empty()) {
        error = m_refusal;
        return false;
    }
    m_now = time;
    return true;
}

void FakeClock::advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(m_mutex);
    // duration_cast truncates to the time point's own resolution.
    m_now += std::chrono::duration_cast<TimePoint::duration>(by);
}

void FakeClock::set(TimePoint time) {
    std::lock_guard lock(m_mutex);
    m_now = time;
}

void FakeClock::refuseSetting(std::string reason) {
    std::lock_guard lock(m_mutex);
    m_refusal = std::move(reason);
}

}  // namespace sorvikan::core
