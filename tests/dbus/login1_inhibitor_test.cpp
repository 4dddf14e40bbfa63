#include "dbus/login1_inhibitor.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../support/child_process.h"

namespace sorvikan::dbus {
namespace {

// A private message bus of the test's own, started and stopped by PID.
class PrivateBus {
public:
    PrivateBus()
        : m_process({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
                    options()) {
        if (m_process.started()) m_address = m_process.readLine(std::chrono::seconds(20));
    }
    ~PrivateBus() { m_process.stop(SIGTERM, std::chrono::seconds(10)); }
    const std::string& address() const { return m_address; }

private:
    static test::ChildProcess::Options options() {
        test::ChildProcess::Options options;
        options.outputPipe = true;
        options.searchPath = true;
        return options;
    }

    test::ChildProcess m_process;
    std::string m_address;
};

// Plays the login manager: answers Inhibit with the write end of a pipe whose read end it keeps,
// so the test sees the lock end as end-of-file.
class FakeLogin1 {
public:
    explicit FakeLogin1(const std::string& address) {
        DBusError err;
        dbus_error_init(&err);
        m_connection = dbus_connection_open_private(address.c_str(), &err);
        if (!m_connection || !dbus_bus_register(m_connection, &err) ||
            dbus_bus_request_name(m_connection, "org.freedesktop.login1",
                                  DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &err) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            dbus_error_free(&err);
            return;
        }
        m_ready = true;
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeLogin1() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
        if (m_lockEnd >= 0) ::close(m_lockEnd);
    }
    bool ready() const { return m_ready; }
    // The lock is released once every copy of the handed-out descriptor is closed.
    bool lockReleased(int waitMs) const {
        pollfd p{m_lockEnd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1 && (p.revents & (POLLHUP | POLLIN));
    }
    std::atomic<int> calls{0};
    // Written before the answer is sent, read after it arrived.
    std::string what, mode;

private:
    void serve() {
        while (!m_stop && dbus_connection_read_write(m_connection, 50)) {
            while (DBusMessage* message = dbus_connection_pop_message(m_connection)) {
                if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager",
                                                "Inhibit"))
                    answer(message);
                dbus_message_unref(message);
            }
        }
    }
    void answer(DBusMessage* call) {
        const char *w = nullptr, *who = nullptr, *why = nullptr, *m = nullptr;
        dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &w, DBUS_TYPE_STRING, &who,
                              DBUS_TYPE_STRING, &why, DBUS_TYPE_STRING, &m, DBUS_TYPE_INVALID);
        what = w ? w : "";
        mode = m ? m : "";
        int ends[2];
        if (::pipe(ends) != 0) return;
        m_lockEnd = ends[0];
        // Counted before the answer goes out: the caller looks as soon as it has the answer.
        ++calls;
        DBusMessage* reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[1], DBUS_TYPE_INVALID);
        dbus_connection_send(m_connection, reply, nullptr);
        dbus_connection_flush(m_connection);
        dbus_message_unref(reply);
        ::close(ends[1]);  // the message carried its own copy
    }

    DBusConnection* m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_ready = false;
    int m_lockEnd = -1;
};

class SystemBusAddress {
public:
    explicit SystemBusAddress(const std::string& address) {
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) m_old = old;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        if (m_old.empty())
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

TEST(Login1InhibitorTest, HoldsTheSleepLockUntilReleased) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeLogin1 login1(bus.address());
    ASSERT_TRUE(login1.ready());
    SystemBusAddress system(bus.address());

    Login1Inhibitor inhibitor("Sorvi-kan");
    std::string note;
    ASSERT_TRUE(inhibitor.acquire("a bid is due", note)) << note;
    EXPECT_TRUE(inhibitor.acquire("again", note));  // already held: no second lock
    EXPECT_EQ(login1.calls.load(), 1);
    EXPECT_EQ(login1.what, "sleep");
    EXPECT_EQ(login1.mode, "block");
    EXPECT_FALSE(login1.lockReleased(100));
    inhibitor.release();
    EXPECT_TRUE(login1.lockReleased(2000));
    EXPECT_FALSE(inhibitor.held());
}

TEST(Login1InhibitorTest, SaysWhyWhenNoLoginManagerAnswers) {
    {
        SystemBusAddress system("unix:path=/nonexistent/sorvikan-test-bus");
        Login1Inhibitor inhibitor("Sorvi-kan");
        std::string note;
        EXPECT_FALSE(inhibitor.acquire("a bid is due", note));
        EXPECT_NE(note.find("no system bus"), std::string::npos) << note;
    }
    PrivateBus bus;  // a bus without the service
    ASSERT_FALSE(bus.address().empty());
    SystemBusAddress system(bus.address());
    Login1Inhibitor inhibitor("Sorvi-kan");
    std::string note;
    EXPECT_FALSE(inhibitor.acquire("a bid is due", note));
    EXPECT_NE(note.find("no login manager"), std::string::npos) << note;
    EXPECT_FALSE(inhibitor.held());
}

}  // namespace
}  // namespace sorvikan::dbus
