#include "ui/panels/status_log.h"

#include "core/clock.h"
#include "net/dispatcher.h"

namespace sorvikan::ui {

std::shared_ptr<StatusLog> StatusLog::create(net::Dispatcher& dispatcher,
                                             std::shared_ptr<const core::Clock> clock) {
    return std::shared_ptr<StatusLog>(new StatusLog(dispatcher, std::move(clock)));
}

std::tm StatusLog::localNow() const {
    if (m_clock) {
        if (const auto local = m_clock->nowLocal().toTm()) return *local;
    }
    return ActivityLog::localNow();
}

void StatusLog::append(std::string line) {
    if (!isEnabled()) return;
    // The line travels inside the posted task, which owns it; the log may be gone by then.
    m_dispatcher.post([weak = weak_from_this(), line = std::move(line)] {
        if (const auto self = weak.lock()) self->deliver(line);
    });
}

void StatusLog::deliver(const std::string& line) {
    if (m_target) m_target(line);
}

}  // namespace sorvikan::ui
