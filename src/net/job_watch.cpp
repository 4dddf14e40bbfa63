/*
 * Counts the job's reports under one mutex and wakes blocked waiters through the condition
 * variable. It then calls the wake hook under a mutex of its own, so replacing the hook waits for
 * any call under way.
 */
#include "net/job_watch.h"

#include <utility>

namespace sorvikan::net {

void JobWatch::pageDone() {
    report(false);
}

void JobWatch::ended() {
    report(true);
}

void JobWatch::report(bool end) {
    {
        std::lock_guard lock(m_mutex);
        ++m_reports;
        if (end) m_ended = true;
    }
    m_reported.notify_all();
    std::lock_guard wake(m_wakeMutex);
    if (m_wake) m_wake();
}

bool JobWatch::hasEnded() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::uint64_t JobWatch::waitForReport(std::uint64_t seen) {
    std::unique_lock lock(m_mutex);
    m_reported.wait(lock, [&] { return m_reports > seen; });
    return m_reports;
}

void JobWatch::setWake(std::function<void()> wake) {
    std::lock_guard lock(m_wakeMutex);
    m_wake = std::move(wake);
}

}  // namespace sorvikan::net
