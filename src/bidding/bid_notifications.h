#pragma once

// Which bid events the user is told of outside the window, and in which words: an auction won,
// outbid after the user's bid, a bid that failed, a reservation missed while the machine slept
// and a failed login. Switched by "Option"/"Notifications" (on unless set to 0), read at each
// event so the options dialog takes effect at once.

#include <optional>
#include <string_view>

#include "bidding/bid_events.h"
#include "bidding/notifier.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::bidding {

inline constexpr std::string_view kNotificationsKey = "Notifications";

bool notificationsOn(const core::Settings& settings);
void setNotificationsOn(core::Settings& settings, bool on);

// The notification an event raises; none for the events that are only logged.
std::optional<Notification> notificationOf(const BidEvent& event);

class BidNotifications : public BidEventSink {
public:
    // Both must outlive this object.
    BidNotifications(Notifier& notifier, const core::Settings& settings)
        : m_notifier(notifier), m_settings(settings) {}

    void onBidEvent(const BidEvent& event) override;

private:
    Notifier& m_notifier;
    const core::Settings& m_settings;
};

}  // namespace sorvikan::bidding
