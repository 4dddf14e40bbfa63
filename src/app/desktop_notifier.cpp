#include "app/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "ui/qt_text.h"

namespace sorvikan::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kShownMs = 10000;

}  // namespace

bool DesktopNotifier::serviceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(kService).value();
}

void DesktopNotifier::notify(const bidding::Notification& notification) {
    const QString title = ui::fromEngine(notification.title);
    const QString body = ui::fromEngine(notification.body);
    if (serviceAvailable()) {
        QVariantMap hints;
        // 1 normal, 2 critical: a failure stays until the user has seen it.
        hints.insert(QStringLiteral("urgency"),
                     QVariant::fromValue(static_cast<uchar>(notification.urgent ? 2 : 1)));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sorvikan"));
        // Not waited for: the tick that raised it must not be held up. A plain message rather
        // than an interface object, whose making would ask the service for its description and
        // wait for the answer.
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/Notifications"), kService,
            QStringLiteral("Notify"));
        call << QStringLiteral("Sorvi-kan") << 0u << QStringLiteral("sorvikan") << title << body
             << QStringList() << hints << (notification.urgent ? 0 : kShownMs);
        QDBusConnection::sessionBus().asyncCall(call);
        return;
    }
    if (m_tray && m_tray->isVisible())
        m_tray->showMessage(
            title, body,
            notification.urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
            kShownMs);
}

}  // namespace sorvikan::app
