#pragma once

// Desktop notifications: the freedesktop notification service on the session bus, or the tray
// icon's balloon where no such service runs. Nothing is shown where neither is there; the bid
// log still has every event.

#include <QString>

#include "bidding/notifier.h"

class QSystemTrayIcon;

namespace sorvikan::app {

class DesktopNotifier : public bidding::Notifier {
public:
    // The tray icon is the fallback; it may be none.
    explicit DesktopNotifier(QSystemTrayIcon* tray) : m_tray(tray) {}

    void notify(const bidding::Notification& notification) override;

    // The notification service answers on the session bus.
    static bool serviceAvailable();

private:
    QSystemTrayIcon* m_tray;
};

}  // namespace sorvikan::app
