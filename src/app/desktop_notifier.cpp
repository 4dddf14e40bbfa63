#include "app/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "ui/qt_text.h"

namespace sorvikan::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kShownMs = 10000;

}  // namespace

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QDBusConnection bus)
    : m_tray(tray), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) return;
    m_watcher = std::make_unique<QDBusServiceWatcher>(
        kService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, m_watcher.get(),
                     [this] { m_available = true; });
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, m_watcher.get(),
                     [this] { m_available = false; });
    // Whether it runs already; a registration heard before this answer wins.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kService;
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), m_watcher.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, m_watcher.get(),
                     [this](QDBusPendingCallWatcher* call) {
                         const QDBusPendingReply<bool> reply = *call;
                         if (reply.isValid() && reply.value()) m_available = true;
                         call->deleteLater();
                     });
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const bidding::Notification& notification) {
    const QString title = ui::fromEngine(notification.title);
    const QString body = ui::fromEngine(notification.body);
    if (m_available) {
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
        m_bus.asyncCall(call);
        return;
    }
    if (m_tray && m_tray->isVisible())
        m_tray->showMessage(
            title, body,
            notification.urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
            kShownMs);
}

}  // namespace sorvikan::app
