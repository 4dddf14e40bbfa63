/*
 * Keeps a one-way cancel flag and the listeners run when it is first raised.
 */
#include "net/cancel_signal.h"

#include <utility>

namespace sorvikan::net {

void CancelSignal::raise() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(m_mutex);
        // Only the first raise takes the listeners. They run after unlocking, so a listener may
        // call onRaise itself.
        if (m_raised.exchange(true, std::memory_order_acq_rel)) return;
        listeners.swap(m_listeners);
    }
    for (auto& listener : listeners) listener();
}

void CancelSignal::onRaise(std::function<void()> listener) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_raised.load(std::memory_order_acquire)) {
            m_listeners.push_back(std::move(listener));
            return;
        }
    }
    listener();
}

}  // namespace sorvikan::net
