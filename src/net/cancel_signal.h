#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sorvikan::net {

// The cancel request of one job, shared with the job's HTTP client. Once raised it stays
// raised: a cancel that arrives between two requests must still stop the job.
class CancelSignal {
public:
    CancelSignal() = default;
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Any thread. The listeners run once, on the raising thread.
    void raise();
    bool isRaised() const { return m_raised.load(std::memory_order_acquire); }

    // How a client interrupts its waits; runs at once when the signal is already raised.
    // Listeners must be quick and safe to call from any thread.
    void onRaise(std::function<void()> listener);

private:
    std::atomic<bool> m_raised{false};
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_listeners;
};

}  // namespace sorvikan::net
