#include "core/site_time_clock.h"

#include <algorithm>

namespace sorvikan::core {

SiteTimeClock::SiteTimeClock(std::shared_ptr<Clock> machine) : m_machine(std::move(machine)) {}

bool SiteTimeClock::sleepUntil(TimePoint deadline) {
    // The machine's own wait keeps its guarantees (a deadline on the wall clock, an interrupt
    // kept until a wait takes it); stepping lets a new offset move the deadline.
    for (;;) {
        const TimePoint machineDeadline = deadline - offset();
        const TimePoint machineNow = m_machine->now();
        if (machineNow >= machineDeadline) return true;
        if (!m_machine->sleepUntil(std::min(machineDeadline, machineNow + kWaitStep))) return false;
    }
}

std::optional<SiteTimeClock::Offset> SiteTimeClock::trustedOffset() const {
    if (!m_trusted.load(std::memory_order_acquire)) return std::nullopt;
    return offset();
}

void SiteTimeClock::setOffset(Offset offset) {
    m_offset.store(offset.count(), std::memory_order_release);
    m_trusted.store(true, std::memory_order_release);
}

void SiteTimeClock::forgetOffset() {
    m_trusted.store(false, std::memory_order_release);
    m_offset.store(0, std::memory_order_release);
}

}  // namespace sorvikan::core
