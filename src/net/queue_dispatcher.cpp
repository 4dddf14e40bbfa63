/*
 * Keeps posted tasks in a mutex-guarded queue that the owning thread drains, once with runPending
 * or in a loop with runUntil, which sleeps on the condition variable until post signals or the
 * deadline passes.
 */
#include "net/queue_dispatcher.h"

#include <utility>

namespace sorvikan::net {

void QueueDispatcher::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_arrived.notify_all();
}

std::size_t QueueDispatcher::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Swapping takes the whole queue at once, so tasks posted while this batch runs wait for
        // the next call.
        batch.swap(m_tasks);
    }
    // Run outside the lock: tasks post again and may take long.
    for (auto& task : batch) task();
    return batch.size();
}

bool QueueDispatcher::runUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        if (done()) return true;
        std::unique_lock lock(m_mutex);
        // On timeout, tasks that arrived at the last moment still run once before done() gives the
        // final answer.
        if (!m_arrived.wait_until(lock, deadline, [this] { return !m_tasks.empty(); })) {
            lock.unlock();
            runPending();
            return done();
        }
    }
}

std::size_t QueueDispatcher::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

}  // namespace sorvikan::net
