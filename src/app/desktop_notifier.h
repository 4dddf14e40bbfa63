#pragma once

// Desktop notifications: the freedesktop notification service on the session bus, or the tray
// icon's balloon where no such service runs. Nothing is shown where neither is there; the bid
// log still has every event.

#include <QDBusConnection>
#include <QString>
#include <memory>

#include "bidding/notifier.h"

class QDBusServiceWatcher;
class QSystemTrayIcon;

namespace sorvikan::app {

class DesktopNotifier : public bidding::Notifier {
public:
    // The tray icon is the fallback; it may be none. The bus is asked once, without waiting,
    // whether the service runs, and its comings and goings are followed from then on: a
    // notification raised by a tick never waits for the bus.
    explicit DesktopNotifier(QSystemTrayIcon* tray,
                             QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    void notify(const bidding::Notification& notification) override;

    // The notification service answers on the bus, as last heard (false until the bus said so).
    bool serviceAvailable() const { return m_available; }

private:
    QSystemTrayIcon* m_tray;
    QDBusConnection m_bus;
    bool m_available = false;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

}  // namespace sorvikan::app
