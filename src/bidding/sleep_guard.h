#pragma once

// No reservation missed through the machine's sleep. While a reservation's window opens within
// the next half hour the guard holds the session's sleep inhibitor, so the machine stays awake
// for it. When the clock jumps forward by more than a few seconds between two ticks the machine
// slept (or the process was stopped): the guard then checks the login again, refreshes the
// auctions whose windows are near, and names every reservation whose window passed meanwhile,
// so that it is reported instead of silently missed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/clock_pair.h"
#include "core/ole_date.h"

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::bidding {

// The machine's "keep awake" lock (the login manager's sleep inhibitor on Linux). Asking for it
// may take a while (a busy login manager), so the answer comes later, on the owner thread: the
// tick that asks is never held up.
class SleepInhibitor {
public:
    // Whether the lock is held now; when not, a note saying why none could be had.
    using Answer = std::function<void(bool held, const std::string& note)>;

    virtual ~SleepInhibitor() = default;
    // Asks for the lock. The answer comes on the owner thread, later or (where there is nothing
    // to wait for, as when the lock is already held) before acquire() returns. Asked again
    // before the first answer came, only the first answer comes.
    virtual void acquire(const std::string& why, Answer answer) = 0;
    // Lets the lock go. A question still unanswered is dropped: its answer never comes, and a
    // lock that arrives for it later is let go at once.
    virtual void release() = 0;
};

// How far ahead of a window the machine is kept awake.
inline constexpr std::chrono::minutes kHoldAhead{30};
// A gap between two ticks longer than this is a sleep (ticks are a second apart).
inline constexpr std::chrono::seconds kResumeJump{5};
// A failed attempt to take the lock is tried again after this long.
inline constexpr std::chrono::minutes kAcquireRetry{5};

// A reservation that may still fire: an amount not overtaken by the price, no bid under way,
// placed or stopped, and an auction not reported ended.
bool reservationWaiting(const core::AucItem& item);
// A waiting reservation whose window opens within kHoldAhead of now and whose end has not
// passed.
bool windowNear(const core::AucItem& item, core::OleDate now);
// Some reservation's window is near: hold the inhibitor.
bool wantsSleepHold(const core::CVeltoDoc& doc, core::OleDate now);
// The clock moved forward by more than kResumeJump from one tick to the next.
bool clockJumped(core::Clock::TimePoint previousTick, core::Clock::TimePoint now);
// The waiting reservations whose auctions ended after the tick before the jump and before now:
// no tick fell into the rest of their windows.
std::vector<core::AucItem*> missedWhileAsleep(const core::CVeltoDoc& doc, core::OleDate before,
                                              core::OleDate now);

// The waiting reservation whose window opens first among those whose end has not passed;
// nullptr when there is none. Ties go to the earlier auction ID.
const core::AucItem* nextDueReservation(const core::CVeltoDoc& doc, core::OleDate now);
// The moment its window opens; invalid when the end time is unknown.
core::OleDate windowOpens(const core::AucItem& item);

class SleepGuard {
public:
    struct TickReport {
        bool resumed = false;
        std::chrono::seconds gap{0};            // when resumed
        std::vector<core::AucItem*> missed;     // when resumed
        std::vector<core::AucItem*> refreshed;  // when resumed
        // The hold was taken, let go or refused since the last tick, in that order.
        std::vector<std::string> notes;
    };

    // doc and clock must outlive the guard; without an inhibitor the guard only watches for
    // resumes. With `passing` (the machine's clock pair, which must outlive the guard), the gap
    // between two ticks is the time that passed, suspends included: a new offset of the site's
    // clock or a step of the machine's moves the time the guard reads, and must not read as a
    // sleep.
    SleepGuard(core::CVeltoDoc& doc, const core::Clock& clock, SleepInhibitor* inhibitor,
               const core::ClockPair* passing = nullptr);
    ~SleepGuard();
    SleepGuard(const SleepGuard&) = delete;
    SleepGuard& operator=(const SleepGuard&) = delete;

    // Once a tick, after the bid scheduler's.
    TickReport tick();
    // The lock is held (not merely asked for).
    bool holding() const { return m_hold == Hold::Held; }
    // The lock was asked for and the answer has not come yet.
    bool asking() const { return m_hold == Hold::Asked; }
    const core::Clock& clock() const { return m_clock; }

private:
    // wantsSleepHold, without walking the list on every tick of a long wait.
    bool wantsHold(core::OleDate now);
    void updateHold(core::OleDate now, core::Clock::TimePoint at);
    void answered(bool held, const std::string& note);

    // No window was near at the last look (in seconds) and none comes near before `until` while
    // the document is not edited.
    struct Quiet {
        std::uint64_t changeCount;
        std::int64_t lookedAt;
        std::int64_t until;
    };

    core::CVeltoDoc& m_doc;
    const core::Clock& m_clock;
    SleepInhibitor* m_inhibitor;
    std::optional<core::Clock::TimePoint> m_lastTick;
    const core::ClockPair* m_passing;
    std::chrono::nanoseconds m_lastPassed{};
    std::optional<core::Clock::TimePoint> m_lastRefusal;
    enum class Hold { None, Asked, Held };
    Hold m_hold = Hold::None;
    // Notes of answers that came between two ticks, told with the next tick.
    std::vector<std::string> m_notes;
    std::optional<Quiet> m_quiet;
};

}  // namespace sorvikan::bidding
