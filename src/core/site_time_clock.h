#pragma once

// The auction site's time as a clock: the machine's clock plus a measured offset. Reservations,
// "ended" tests and time-left texts read it, so that a bid keeps to the site's second however
// far the machine's clock is off. Setting the time still sets the machine's clock, unchanged:
// that stays the user's explicit command.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "core/clock.h"

namespace sorvikan::core {

class SiteTimeClock : public Clock {
public:
    using Offset = std::chrono::microseconds;
    // How often a wait looks at the offset again: a measurement that moves it while a tick or a
    // held bid waits is followed within this much.
    static constexpr std::chrono::milliseconds kWaitStep{200};

    explicit SiteTimeClock(std::shared_ptr<Clock> machine);

    TimePoint now() const override { return m_machine->now() + offset(); }
    // Waits on the machine's clock in steps, each up to the deadline as the offset then says.
    bool sleepUntil(TimePoint deadline) override;
    void interrupt() override { m_machine->interrupt(); }
    bool setTime(TimePoint time, std::string& error) override {
        return m_machine->setTime(time, error);
    }

    // Site time minus machine time; zero until a measurement was trusted.
    Offset offset() const { return Offset(m_offset.load(std::memory_order_acquire)); }
    // The offset in use, or nullopt while site time is still the machine's (nothing trusted yet).
    std::optional<Offset> trustedOffset() const;
    // Any thread. Forgetting it makes site time the machine's again.
    void setOffset(Offset offset);
    void forgetOffset();

    Clock& machine() { return *m_machine; }
    const Clock& machine() const { return *m_machine; }

private:
    std::shared_ptr<Clock> m_machine;
    std::atomic<long long> m_offset{0};
    std::atomic<bool> m_trusted{false};
};

}  // namespace sorvikan::core
