#pragma once

// A few threads that run the scheduler's jobs one after another, instead of a thread made and
// torn down for every job (which, for ten thousand small page jobs, costs as much as the pages).
// Threads are made as work arrives, up to the limit, and wait for more once made.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvikan::net {

// On the calling thread: one step below normal priority, as network work runs.
void lowerThreadPriority();

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    // Runs what was posted, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Any thread. Runs the task on a free thread, or once one is free (in posting order). False
    // when no thread could be made and none exists to run it.
    bool post(std::function<void()> task);

    std::size_t threadCount() const;

private:
    void work();

    const std::size_t m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    // How often a thread that finished a task yields and looks again before it sleeps.
    static constexpr int kLooks = 64;
    std::size_t m_idle = 0;
    std::size_t m_looking = 0;
    bool m_stopping = false;
};

}  // namespace sorvikan::net
