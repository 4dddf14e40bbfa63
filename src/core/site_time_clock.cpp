#include "core/site_time_clock.h"

#include <algorithm>

namespace sorvikan::core {

SiteTimeClock::SiteTimeClock(std::shared_ptr<Clock> machine, std::unique_ptr<ClockPair> pair)
    : m_machine(std::move(machine)), m_pair(std::move(pair)) {
    if (m_pair) m_watch.look(m_pair->read());
}

Clock::TimePoint SiteTimeClock::now() const {
    const TimePoint machine = machineNow();
    return machine + offset();
}

Clock::TimePoint SiteTimeClock::machineNow() const {
    if (!m_pair) return m_machine->now();
    std::lock_guard lock(m_stepMutex);
    return lookLocked();
}

Clock::TimePoint SiteTimeClock::lookLocked() const {
    // The machine's time comes from the same reading as the step: a step between the look and
    // a second reading would be missed by that reader.
    const ClockPair::Reading reading = m_pair->read();
    if (const std::optional<std::chrono::nanoseconds> step = m_watch.look(reading))
        follow(*step, true);
    return reading.real;
}

void SiteTimeClock::follow(std::chrono::nanoseconds step, bool report) const {
    MachineStep followed;
    followed.step = step;
    followed.before = trustedOffset();
    // The site's clock did not move: what the machine's gained, the offset gives back. With
    // nothing trusted, site time is the machine's and moves with it.
    if (followed.before) {
        const Offset after = *followed.before - std::chrono::duration_cast<Offset>(step);
        m_offset.store(after.count(), std::memory_order_release);
        followed.after = after;
    }
    m_stepCount.fetch_add(1, std::memory_order_acq_rel);
    if (report) m_steps.push_back(followed);
}

bool SiteTimeClock::sleepUntil(TimePoint deadline) {
    // The machine's own wait keeps its guarantees (an interrupt kept until a wait takes it);
    // stepping lets a new offset move the deadline. Each step is a span of time that passes,
    // not a moment of the machine's clock, so a step of that clock back cannot stretch it; a
    // step either way is looked for again after it.
    for (;;) {
        const TimePoint machine = machineNow();
        const TimePoint machineDeadline = deadline - offset();
        if (machine >= machineDeadline) return true;
        if (!m_machine->sleepFor(
                std::min<std::chrono::nanoseconds>(machineDeadline - machine, kWaitStep)))
            return false;
    }
}

std::optional<SiteTimeClock::Offset> SiteTimeClock::trustedOffset() const {
    if (!m_trusted.load(std::memory_order_acquire)) return std::nullopt;
    return offset();
}

void SiteTimeClock::setOffset(Offset offset) {
    std::lock_guard lock(m_stepMutex);
    if (m_pair) m_watch.settle(m_pair->read());
    m_offset.store(offset.count(), std::memory_order_release);
    m_trusted.store(true, std::memory_order_release);
}

void SiteTimeClock::forgetOffset() {
    std::lock_guard lock(m_stepMutex);
    if (m_pair) m_watch.settle(m_pair->read());
    m_trusted.store(false, std::memory_order_release);
    m_offset.store(0, std::memory_order_release);
}

std::vector<SiteTimeClock::MachineStep> SiteTimeClock::takeSteps() {
    std::lock_guard lock(m_stepMutex);
    if (m_pair) lookLocked();
    std::vector<MachineStep> steps;
    steps.swap(m_steps);
    return steps;
}

std::uint64_t SiteTimeClock::stepCount() const {
    machineNow();
    return m_stepCount.load(std::memory_order_acquire);
}

void SiteTimeClock::followMachineSet() {
    if (!m_pair) return;
    std::lock_guard lock(m_stepMutex);
    if (const std::optional<std::chrono::nanoseconds> moved = m_watch.settle(m_pair->read()))
        follow(*moved, false);
}

}  // namespace sorvikan::core
