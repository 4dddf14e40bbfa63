#pragma once

// The processing-status log as the worker jobs see it. Jobs call it on their own threads; each
// line is handed to the GUI thread through the dispatcher and only there reaches the status
// window, which is never touched from a worker.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "net/activity_log.h"

namespace sorvikan::core {
class Clock;
}
namespace sorvikan::net {
class Dispatcher;
}

namespace sorvikan::ui {

class StatusLog : public net::ActivityLog, public std::enable_shared_from_this<StatusLog> {
public:
    // The dispatcher must outlive every job that holds the log. The lines carry the clock's
    // local time (the system's without one).
    static std::shared_ptr<StatusLog> create(net::Dispatcher& dispatcher,
                                             std::shared_ptr<const core::Clock> clock = {});

    // Any thread.
    bool isEnabled() const override { return m_enabled.load(std::memory_order_relaxed); }
    // Any thread: posts the line; nothing when logging is off. A line posted while no window
    // listens is dropped on arrival.
    void append(std::string line) override;
    std::tm localNow() const override;

    // GUI thread only.
    void setEnabled(bool on) { m_enabled.store(on, std::memory_order_relaxed); }
    // Where lines go (CP932, ending in CR LF); an empty function forgets the window.
    void setTarget(std::function<void(const std::string&)> target) { m_target = std::move(target); }

private:
    StatusLog(net::Dispatcher& dispatcher, std::shared_ptr<const core::Clock> clock)
        : m_dispatcher(dispatcher), m_clock(std::move(clock)) {}
    void deliver(const std::string& line);

    net::Dispatcher& m_dispatcher;
    std::shared_ptr<const core::Clock> m_clock;
    std::atomic<bool> m_enabled{false};
    std::function<void(const std::string&)> m_target;
};

}  // namespace sorvikan::ui
