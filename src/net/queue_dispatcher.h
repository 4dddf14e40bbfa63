#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "net/dispatcher.h"

namespace sorvikan::net {

// A dispatcher for front ends without an event loop of their own (the CLI, tests): tasks wait in
// a queue until the owner thread runs them.
class QueueDispatcher final : public Dispatcher {
public:
    void post(std::function<void()> task) override;

    // Owner thread: runs the tasks posted so far (not those they post in turn); returns how many.
    std::size_t runPending();

    // Owner thread: runs tasks as they arrive until done() holds or the time is up; done() is
    // checked before waiting and after every batch. Returns done()'s last answer.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    std::size_t pendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace sorvikan::net
