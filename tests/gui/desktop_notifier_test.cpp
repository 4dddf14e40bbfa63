// The desktop notifier knows whether the notification service runs without asking the bus at
// each notification: it asks once when made and follows the service as it comes and goes, on a
// private message bus the test starts itself.

#include "app/desktop_notifier.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>

#include "../support/child_process.h"
#include "gui_test_support.h"

namespace sorvikan {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ChildProcess::Options options;
        options.outputPipe = true;
        options.searchPath = true;
        m_bus = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--print-address=1"},
            options);
        ASSERT_TRUE(m_bus->started()) << "dbus-daemon is not installed";
        m_address = QString::fromStdString(m_bus->readLine(std::chrono::seconds(20)));
        ASSERT_FALSE(m_address.isEmpty()) << "dbus-daemon did not start";
    }
    void TearDown() override {
        for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
        if (m_bus) m_bus->stop(SIGTERM, std::chrono::seconds(10));
    }
    QDBusConnection connect(const QString& name) {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

    std::unique_ptr<test::ChildProcess> m_bus;
    QString m_address;
    QStringList m_connections;
};

TEST_F(DesktopNotifierTest, FollowsTheServiceAsItComesAndGoes) {
    QDBusConnection service = connect(QStringLiteral("sorvikan-notifier-service"));
    QDBusConnection client = connect(QStringLiteral("sorvikan-notifier-client"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());

    // Running before the notifier is made: the first answer says so.
    ASSERT_TRUE(service.registerService(kService));
    {
        app::DesktopNotifier notifier(nullptr, client);
        EXPECT_TRUE(test::waitUntil([&] { return notifier.serviceAvailable(); }));
    }
    ASSERT_TRUE(service.unregisterService(kService));

    app::DesktopNotifier notifier(nullptr, client);
    // Time for the first answer (no service) to come.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(notifier.serviceAvailable());
    ASSERT_TRUE(service.registerService(kService));
    EXPECT_TRUE(test::waitUntil([&] { return notifier.serviceAvailable(); }));
    ASSERT_TRUE(service.unregisterService(kService));
    EXPECT_TRUE(test::waitUntil([&] { return !notifier.serviceAvailable(); }));
    // Without a service and without a tray nothing is shown, and nothing fails.
    notifier.notify({"title", "body", false});
}

}  // namespace
}  // namespace sorvikan
