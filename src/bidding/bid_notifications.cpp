/*
 * Picks which bid events reach the user outside the window and builds their text, gated by a
 * setting. notificationOf chooses a title per event kind and a body: auctionNotice fills the
 * shared auction body from the event's title, auction ID and price as yen, while failures carry
 * their reason. BidNotifications::onBidEvent reads the setting at every event and hands any
 * notification to the notifier. Missed, failed and login notices are sent urgent; won and outbid
 * ones are not.
 */
#include "bidding/bid_notifications.h"

#include "bidding/bid_event_log.h"
#include "core/settings.h"
#include "core/text_table.h"

namespace sorvikan::bidding {
namespace {

constexpr std::string_view kOptionSection = "Option";

Notification auctionNotice(core::TextId title, const BidEvent& event) {
    return {std::string(core::text(title)),
            core::textf(core::TextId::NotifyAuctionBody, event.title.c_str(),
                        event.auctionId.c_str(), yenText(event.price).c_str()),
            false};
}

}  // namespace

bool notificationsOn(const core::Settings& settings) {
    // A missing key reads as the default 1, so notifications are on until set to 0; any other
    // nonzero value also counts as on.
    return settings.getInt(kOptionSection, kNotificationsKey, 1) != 0;
}

void setNotificationsOn(core::Settings& settings, bool on) {
    settings.setInt(kOptionSection, kNotificationsKey, on ? 1 : 0);
}

std::optional<Notification> notificationOf(const BidEvent& event) {
    switch (event.kind) {
        case BidEventKind::Won:
            return auctionNotice(core::TextId::NotifyWon, event);
        // An auction that ended with another bidder after the user's bid was outbid at the end.
        case BidEventKind::Outbid:
        case BidEventKind::Lost:
            return auctionNotice(core::TextId::NotifyOutbid, event);
        // The only auction notice sent urgent: a window that passed cannot be bid again.
        case BidEventKind::Missed: {
            Notification n = auctionNotice(core::TextId::NotifyMissed, event);
            n.urgent = true;
            return n;
        }
        case BidEventKind::Failed:
            return Notification{std::string(core::text(core::TextId::NotifyBidFailed)),
                                core::textf(core::TextId::NotifyFailureBody, event.title.c_str(),
                                            event.auctionId.c_str(), event.reason.c_str()),
                                true};
        case BidEventKind::LoginFailed:
            // There is no auction here, so the reason alone is the body.
            return Notification{std::string(core::text(core::TextId::LoginFailed)), event.reason,
                                true};
        // Refusals while the login is pending are covered by the login's own notice; the rest
        // are the user's own doing or steps on the way.
        case BidEventKind::Armed:
        case BidEventKind::Started:
        case BidEventKind::Placed:
        case BidEventKind::NotStarted:
        case BidEventKind::Stopped:
            break;
    }
    // Reached only by the kinds that break out of the switch above.
    return std::nullopt;
}

void BidNotifications::onBidEvent(const BidEvent& event) {
    if (!notificationsOn(m_settings)) return;
    if (auto notification = notificationOf(event)) m_notifier.notify(*notification);
}

}  // namespace sorvikan::bidding
