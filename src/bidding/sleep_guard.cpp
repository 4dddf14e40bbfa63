/*
 * Judges waiting reservations against the clock in whole seconds and keeps the machine awake for
 * them through SleepGuard, which is ticked once a second. tick() measures the gap since the
 * previous tick, from the clock pair's passed time when given or else from the clock itself. On a
 * gap over kResumeJump it reports the reservations missed, checks the login and refreshes the near
 * auctions. updateHold() then asks for or lets go of the inhibitor, whose answer arrives later
 * through answered(), moves m_hold on from Asked and queues a note that the next tick's report
 * carries.
 */
#include "bidding/sleep_guard.h"

#include <limits>

#include "bidding/bid_rules.h"
#include "core/auc_item.h"
#include "core/velto_doc.h"

namespace sorvikan::bidding {
namespace {

// Passed to the inhibitor with every acquire().
constexpr std::string_view kHoldReason = "a bid reservation is due soon";

// Goes through time_t, so the date carries whole seconds only.
core::OleDate localOf(core::Clock::TimePoint at) {
    return core::OleDate::fromTimeT(std::chrono::system_clock::to_time_t(at));
}

// 30 minutes, that is 1800 seconds.
constexpr std::int64_t kHoldAheadSeconds = std::chrono::seconds(kHoldAhead).count();

// The first second at which a waiting reservation whose end has not passed at `at` is near
// (windowNear); at or before `at` when one is near now, none when no reservation waits.
std::optional<std::int64_t> firstNearSecond(const core::CVeltoDoc& doc, std::int64_t at) {
    std::optional<std::int64_t> first;
    for (const core::AucItem* item : doc.auctions()) {
        if (!reservationWaiting(*item)) continue;
        const auto end = wholeSeconds(item->EndTime);
        // A reservation whose end equals `at` still counts; only ends already past are skipped.
        if (!end || *end < at) continue;
        // Example: end 10000, BidTime 60, so the window opens at 9940 and is near from 8140.
        const std::int64_t nearFrom = *end - item->BidTime - kHoldAheadSeconds;
        // Keeps the smallest such second over all waiting reservations.
        if (!first || nearFrom < *first) first = nearFrom;
    }
    return first;
}

}  // namespace

// A zero amount means no reservation; an amount below the current price has been overtaken.
bool reservationWaiting(const core::AucItem& item) {
    return item.BidPrice != 0 && item.BidPrice >= item.CurrentPrice &&
           !core::bidSettled(item.BidValue) && item.Ended == 0;
}

// Invalid end or current dates give false.
bool windowNear(const core::AucItem& item, core::OleDate now) {
    if (!reservationWaiting(item)) return false;
    const auto end = wholeSeconds(item.EndTime);
    const auto at = wholeSeconds(now);
    if (!end || !at) return false;
    const std::int64_t opens = *end - item.BidTime;
    // Example: end 10000, BidTime 60, now 8200: opens at 9940, 9940 - 8200 = 1740 <= 1800, so
    // near; after the window opens the difference is negative and stays near until the end passes.
    return *at <= *end && opens - *at <= std::chrono::seconds(kHoldAhead).count();
}

bool wantsSleepHold(const core::CVeltoDoc& doc, core::OleDate now) {
    const auto at = wholeSeconds(now);
    if (!at) return false;
    const auto first = firstNearSecond(doc, *at);
    // Any returned second at or before now means a window is near now.
    return first && *first <= *at;
}

bool clockJumped(core::Clock::TimePoint previousTick, core::Clock::TimePoint now) {
    // Strictly greater: a gap of exactly 5 s, or a clock going back, is no jump.
    return now - previousTick > kResumeJump;
}

std::vector<core::AucItem*> missedWhileAsleep(const core::CVeltoDoc& doc, core::OleDate before,
                                              core::OleDate now) {
    std::vector<core::AucItem*> missed;
    const auto from = wholeSeconds(before);
    const auto to = wholeSeconds(now);
    if (!from || !to) return missed;
    for (core::AucItem* item : doc.auctions()) {
        if (!reservationWaiting(*item)) continue;
        const auto end = wholeSeconds(item->EndTime);
        // Half-open range [before, now): an end falling exactly at now is left out.
        if (end && *end >= *from && *end < *to) missed.push_back(item);
    }
    return missed;
}

const core::AucItem* nextDueReservation(const core::CVeltoDoc& doc, core::OleDate now) {
    const core::AucItem* next = nullptr;
    std::int64_t nextOpens = 0;
    const auto at = wholeSeconds(now);
    if (!at) return nullptr;
    for (const core::AucItem* item : doc.auctions()) {
        if (!reservationWaiting(*item)) continue;
        const auto end = wholeSeconds(item->EndTime);
        if (!end || *end < *at) continue;
        const std::int64_t opens = *end - item->BidTime;
        // Strict comparison: on equal opening seconds the item met first in doc.auctions() stays.
        if (!next || opens < nextOpens) {
            next = item;
            nextOpens = opens;
        }
    }
    return next;
}

core::OleDate windowOpens(const core::AucItem& item) {
    if (!item.EndTime.isValid()) return core::OleDate::invalid();
    // BidTime is in seconds and the OLE date counts days, so it is divided by 86400 (60 s is about
    // 0.000694 day).
    return core::OleDate(item.EndTime.value() - item.BidTime / 86400.0);
}

SleepGuard::SleepGuard(core::CVeltoDoc& doc, const core::Clock& clock, SleepInhibitor* inhibitor,
                       const core::ClockPair* passing)
    : m_doc(doc), m_clock(clock), m_inhibitor(inhibitor), m_passing(passing) {}

// Releases for Asked as well as Held.
SleepGuard::~SleepGuard() {
    // Also drops a question still unanswered: its answer would come to a guard that is gone.
    if (m_hold != Hold::None) m_inhibitor->release();
}

// Example: looked at 1000 with the first near second 8140: ticks from 1001 to 8139 return false
// without walking the list, unless changeCount moves or the clock goes back below 1000.
bool SleepGuard::wantsHold(core::OleDate now) {
    const auto at = wholeSeconds(now);
    if (!at) return false;
    // Nothing was near at the last look and nothing was edited since: the list is looked at
    // again only when the clock reaches the first reservation that comes near (or goes back).
    if (m_quiet && m_quiet->changeCount == m_doc.changeCount() && *at >= m_quiet->lookedAt &&
        *at < m_quiet->until)
        return false;
    const auto first = firstNearSecond(m_doc, *at);
    const bool wanted = first && *first <= *at;
    if (wanted)
        m_quiet.reset();
    else
        m_quiet = Quiet{m_doc.changeCount(), *at,
                        first.value_or(std::numeric_limits<std::int64_t>::max())};
    return wanted;
}

void SleepGuard::updateHold(core::OleDate now, core::Clock::TimePoint at) {
    // Without an inhibitor no hold is taken and no note is made.
    if (!m_inhibitor) return;
    const bool wanted = wantsHold(now);
    if (!wanted) {
        if (m_hold == Hold::None) return;
        const bool held = m_hold == Hold::Held;
        m_hold = Hold::None;
        // Also drops a question still unanswered; only an actual hold earns a note.
        m_inhibitor->release();
        if (held) m_notes.push_back("sleep allowed again: no reservation due within 30 minutes");
        return;
    }
    if (m_hold != Hold::None) return;
    // Within kAcquireRetry after a refusal nothing is asked; a clock now before the refusal asks
    // at once.
    if (m_lastRefusal && at - *m_lastRefusal < kAcquireRetry && at >= *m_lastRefusal) return;
    // Set before acquire(), because the answer may arrive before acquire() returns and answered()
    // ignores anything but Asked.
    m_hold = Hold::Asked;
    m_inhibitor->acquire(std::string(kHoldReason),
                         [this](bool held, const std::string& note) { answered(held, note); });
}

void SleepGuard::answered(bool held, const std::string& note) {
    // Answers after a release or to a repeated ask are dropped here.
    if (m_hold != Hold::Asked) return;
    if (held) {
        m_hold = Hold::Held;
        // Cleared so that a later refusal is noted again.
        m_lastRefusal.reset();
        m_notes.push_back("sleep held off: a reservation is due within 30 minutes");
        return;
    }
    m_hold = Hold::None;
    // Said once; tried again now and then in case the login manager comes up.
    const bool first = !m_lastRefusal;
    // Feeds the retry gate in updateHold.
    m_lastRefusal = m_clock.now();
    if (first)
        m_notes.push_back("sleep cannot be held off (" + note +
                          "): keep the machine awake by hand");
}

SleepGuard::TickReport SleepGuard::tick() {
    TickReport report;
    const core::Clock::TimePoint at = m_clock.now();
    const core::OleDate now = localOf(at);
    const std::chrono::nanoseconds passed =
        m_passing ? m_passing->read().passed : std::chrono::nanoseconds{};
    // On the first tick m_lastPassed is zero, so the gap is the whole passed time; the m_lastTick
    // check below keeps that from reading as a resume.
    const std::chrono::nanoseconds gap =
        m_passing ? passed - m_lastPassed
                  : (m_lastTick ? at - *m_lastTick : std::chrono::nanoseconds{});
    m_lastPassed = passed;
    if (m_lastTick && gap > kResumeJump) {
        report.resumed = true;
        report.gap = std::chrono::duration_cast<std::chrono::seconds>(gap);
        // The range runs from the local time of the previous tick to now.
        report.missed = missedWhileAsleep(m_doc, localOf(*m_lastTick), now);
        // The session may have lapsed while asleep; the next bids need it.
        m_doc.EnsureLogin(true);
        for (core::AucItem* item : m_doc.auctions())
            if (windowNear(*item, now)) report.refreshed.push_back(item);
        if (!report.refreshed.empty()) m_doc.RefreshAuctions(report.refreshed, false);
    }
    // Updated before updateHold so that the next tick measures from this one.
    m_lastTick = at;
    updateHold(now, at);
    report.notes = std::move(m_notes);
    // A moved-from vector is in an unspecified state, so it is cleared before new notes arrive.
    m_notes.clear();
    return report;
}

}  // namespace sorvikan::bidding
