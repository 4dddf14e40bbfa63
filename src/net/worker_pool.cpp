#include "net/worker_pool.h"

#include <system_error>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace sorvikan::net {

void lowerThreadPriority() {
#ifdef __linux__
    // Network jobs yield to the user interface and to the bid timing: one step below normal. On
    // Linux the nice value of a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, current + 1);
#endif
}

WorkerPool::WorkerPool(std::size_t threads) : m_limit(threads == 0 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

bool WorkerPool::post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // A thread that has just finished a task looks for the next one for a moment before
        // it sleeps; the owner's next job usually arrives within it, and then nobody needs
        // waking.
        const std::size_t ready = m_idle + m_looking;
        if (ready < m_tasks.size() && m_threads.size() < m_limit) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                if (m_threads.empty()) {
                    m_tasks.pop_back();
                    return false;
                }
            }
        }
        wake = m_idle > 0 && m_looking < m_tasks.size();
    }
    if (wake) m_wake.notify_one();
    return true;
}

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void WorkerPool::work() {
    lowerThreadPriority();
    std::unique_lock lock(m_mutex);
    for (bool justWorked = false;;) {
        if (justWorked && m_tasks.empty() && !m_stopping) {
            ++m_looking;
            for (int i = 0; i < kLooks && m_tasks.empty() && !m_stopping; ++i) {
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
            }
            --m_looking;
        }
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        if (m_tasks.empty()) return;  // stopping with nothing left
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        justWorked = true;
        lock.lock();
    }
}

}  // namespace sorvikan::net
