#pragma once

// The auction site's time as a clock: the machine's clock plus a measured offset. Reservations,
// "ended" tests and time-left texts read it, so that a bid keeps to the site's second however
// far the machine's clock is off. Setting the time still sets the machine's clock, unchanged:
// that stays the user's explicit command.
//
// Given a clock pair, it also follows steps of the machine's clock at once: the site's clock
// did not move when the machine's was stepped, so the offset takes the step back. Every look
// at the time looks for a step first, so no reader, a held bid's wait included, sees site time
// jump with the machine's clock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/clock_pair.h"

namespace sorvikan::core {

class SiteTimeClock : public Clock {
public:
    using Offset = std::chrono::microseconds;
    // How often a wait looks at the offset again: a measurement that moves it while a tick or a
    // held bid waits is followed within this much.
    static constexpr std::chrono::milliseconds kWaitStep{200};

    // A step of the machine's clock that was followed.
    struct MachineStep {
        // How far the machine's clock moved beyond the time that passed.
        std::chrono::nanoseconds step{};
        // The offset in use before and after (nullopt while nothing is trusted: site time
        // then follows the machine's clock, step and all).
        std::optional<Offset> before;
        std::optional<Offset> after;
    };

    // Without a pair, steps of the machine's clock are not seen. With one, the pair's real-time
    // clock must be the machine's clock.
    explicit SiteTimeClock(std::shared_ptr<Clock> machine, std::unique_ptr<ClockPair> pair = {});

    TimePoint now() const override;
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
    // Any thread. Forgetting it makes site time the machine's again. A measured offset is
    // measured against the machine's clock as it is: earlier steps are settled by it.
    void setOffset(Offset offset);
    void forgetOffset();

    // Whether steps of the machine's clock are followed here.
    bool followsSteps() const { return m_pair != nullptr; }
    // The machine's clock pair it looks for steps with; none without.
    const ClockPair* pair() const { return m_pair.get(); }
    // Any thread: the steps followed since the last call, oldest first.
    std::vector<MachineStep> takeSteps();
    // Counts the steps followed so far, looking for one first: a measurement that spans one
    // measured two clocks.
    std::uint64_t stepCount() const;
    // The program set the machine's clock itself: the move, however small, is followed now and
    // not reported as a step (the setting reports it).
    void followMachineSet();

    Clock& machine() { return *m_machine; }
    const Clock& machine() const { return *m_machine; }

private:
    // The machine's time, after following any step it took.
    TimePoint machineNow() const;
    // The same, under m_stepMutex.
    TimePoint lookLocked() const;
    void follow(std::chrono::nanoseconds step, bool report) const;

    std::shared_ptr<Clock> m_machine;
    std::unique_ptr<ClockPair> m_pair;
    // Moved by a step that any reader of the time may find.
    mutable std::atomic<long long> m_offset{0};
    std::atomic<bool> m_trusted{false};

    // Looking for steps changes what is known of them: readers of the time share it.
    mutable std::mutex m_stepMutex;
    mutable StepWatch m_watch;
    mutable std::vector<MachineStep> m_steps;
    mutable std::atomic<std::uint64_t> m_stepCount{0};
};

}  // namespace sorvikan::core
