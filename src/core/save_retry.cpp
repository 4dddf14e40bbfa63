/*
 * Throttles saving of a modified document: tick saves at most once per kMinInterval, or after a
 * failure only once its pause has ended, while saveNow saves at once and then resets or grows that
 * pause.
 */
#include "core/save_retry.h"

#include <algorithm>

namespace sorvikan::core {

SaveRetry::Outcome SaveRetry::tick(bool modified, TimePoint now) {
    if (!modified) return Outcome::NotDue;
    if (failing() ? now < m_nextTry : now - m_lastSave < kMinInterval) return Outcome::NotDue;
    return saveNow(now);
}

SaveRetry::Outcome SaveRetry::saveNow(TimePoint now) {
    std::string error = m_save();
    if (error.empty()) {
        m_failures = 0;
        m_pause = std::chrono::milliseconds(0);
        m_lastSave = now;
        return Outcome::Saved;
    }
    ++m_failures;
    m_lastError = std::move(error);
    // Successive failures give pauses of 1 s, 2 s, 4 s, 8 s, 16 s, then 30 s from then on.
    m_pause = m_failures == 1 ? kFirstPause : std::min(m_pause * 2, kLongestPause);
    m_nextTry = now + m_pause;
    return Outcome::Failed;
}

}  // namespace sorvikan::core
