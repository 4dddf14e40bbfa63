#include "dbus/login1_inhibitor.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "../support/child_process.h"
#include "net/queue_dispatcher.h"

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
// so the test sees the lock end as end-of-file. A slow one answers after its delay, serving the
// bus meanwhile.
class FakeLogin1 {
public:
    explicit FakeLogin1(const std::string& address, std::chrono::milliseconds delay = {})
        : m_delay(delay) {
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
        if (m_waiting) dbus_message_unref(m_waiting);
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
    // Calls received, answered or not.
    std::atomic<int> asked{0};
    // Written before the answer is sent, read after it arrived.
    std::string what, mode;

private:
    void serve() {
        while (!m_stop && dbus_connection_read_write(m_connection, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(m_connection)) {
                if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager",
                                                "Inhibit")) {
                    ++asked;
                    m_waiting = dbus_message_ref(message);
                    m_due = std::chrono::steady_clock::now() + m_delay;
                }
                dbus_message_unref(message);
            }
            if (m_waiting && std::chrono::steady_clock::now() >= m_due) {
                answer(m_waiting);
                dbus_message_unref(m_waiting);
                m_waiting = nullptr;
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
        if (m_lockEnd >= 0) ::close(m_lockEnd);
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

    const std::chrono::milliseconds m_delay;
    DBusMessage* m_waiting = nullptr;
    std::chrono::steady_clock::time_point m_due;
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

// What acquire() answered, once the answer came.
struct Answered {
    std::optional<bool> held;
    std::string note;
    int times = 0;
    bidding::SleepInhibitor::Answer recorder() {
        return [this](bool h, const std::string& n) {
            held = h;
            note = n;
            ++times;
        };
    }
};

// Until the stand-in's count says so; the owner loop does not run meanwhile.
bool waitFor(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Asks and runs the owner loop until the answer came.
Answered acquireAndWait(Login1Inhibitor& inhibitor, net::QueueDispatcher& dispatcher) {
    Answered answered;
    inhibitor.acquire("a bid is due", answered.recorder());
    dispatcher.runUntil([&] { return answered.held.has_value(); }, std::chrono::seconds(60));
    return answered;
}

TEST(Login1InhibitorTest, HoldsTheSleepLockUntilReleased) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeLogin1 login1(bus.address());
    ASSERT_TRUE(login1.ready());
    SystemBusAddress system(bus.address());
    net::QueueDispatcher dispatcher;

    Login1Inhibitor inhibitor("Sorvi-kan", dispatcher);
    Answered first = acquireAndWait(inhibitor, dispatcher);
    ASSERT_EQ(first.held, true) << first.note;
    Answered again = acquireAndWait(inhibitor, dispatcher);
    EXPECT_EQ(again.held, true);  // already held: no second lock
    EXPECT_EQ(login1.calls.load(), 1);
    EXPECT_EQ(login1.what, "sleep");
    EXPECT_EQ(login1.mode, "block");
    EXPECT_FALSE(login1.lockReleased(100));
    inhibitor.release();
    EXPECT_TRUE(login1.lockReleased(2000));
    EXPECT_FALSE(inhibitor.held());
}

TEST(Login1InhibitorTest, SaysWhyWhenNoLoginManagerAnswers) {
    net::QueueDispatcher dispatcher;
    {
        SystemBusAddress system("unix:path=/nonexistent/sorvikan-test-bus");
        Login1Inhibitor inhibitor("Sorvi-kan", dispatcher);
        Answered answered = acquireAndWait(inhibitor, dispatcher);
        EXPECT_EQ(answered.held, false);
        EXPECT_NE(answered.note.find("no system bus"), std::string::npos) << answered.note;
    }
    PrivateBus bus;  // a bus without the service
    ASSERT_FALSE(bus.address().empty());
    SystemBusAddress system(bus.address());
    Login1Inhibitor inhibitor("Sorvi-kan", dispatcher);
    Answered answered = acquireAndWait(inhibitor, dispatcher);
    EXPECT_EQ(answered.held, false);
    EXPECT_NE(answered.note.find("no login manager"), std::string::npos) << answered.note;
    EXPECT_FALSE(inhibitor.held());
}

// A login manager that takes 3 s to answer: the owner thread goes on meanwhile and the lock
// arrives later, to be let go as usual.
TEST(Login1InhibitorTest, ASlowLoginManagerDoesNotHoldTheOwnerThread) {
    using namespace std::chrono_literals;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeLogin1 login1(bus.address(), 3s);
    ASSERT_TRUE(login1.ready());
    SystemBusAddress system(bus.address());
    net::QueueDispatcher dispatcher;

    Login1Inhibitor inhibitor("Sorvi-kan", dispatcher);
    Answered answered;
    inhibitor.acquire("a bid is due", answered.recorder());
    // Back before the login manager answered: it has not even sent its answer yet.
    EXPECT_EQ(login1.calls.load(), 0);
    EXPECT_TRUE(inhibitor.asking());
    // The owner loop keeps turning, a turn every 100 ms, while the answer is awaited.
    int turns = 0;
    while (!answered.held && turns < 600) {
        dispatcher.runUntil([&] { return answered.held.has_value(); }, 100ms);
        if (!answered.held) ++turns;
    }
    ASSERT_EQ(answered.held, true) << answered.note;
    EXPECT_EQ(login1.calls.load(), 1);
    // About thirty turns went by during the three seconds; a blocked thread would have none.
    EXPECT_GE(turns, 10);
    EXPECT_TRUE(inhibitor.held());
    EXPECT_FALSE(login1.lockReleased(100));
    inhibitor.release();
    EXPECT_TRUE(login1.lockReleased(2000));
}

// Let go, or the inhibitor gone, while the answer is on its way (still with the login manager, or
// already waiting for the owner thread): the lock is let go at once and the dropped answer never
// runs.
TEST(Login1InhibitorTest, ALockArrivingAfterTheQuestionWasDroppedIsLetGo) {
    using namespace std::chrono_literals;
    const struct {
        const char* name;
        bool destroy;
        bool answerWaiting;
    } cases[] = {{"released before the answer", false, false},
                 {"destroyed before the answer", true, false},
                 {"released with the answer waiting", false, true},
                 {"destroyed with the answer waiting", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        FakeLogin1 login1(bus.address(), c.answerWaiting ? 0ms : 1500ms);
        ASSERT_TRUE(login1.ready());
        SystemBusAddress system(bus.address());
        net::QueueDispatcher dispatcher;

        auto inhibitor = std::make_unique<Login1Inhibitor>("Sorvi-kan", dispatcher);
        Answered answered;
        inhibitor->acquire("a bid is due", answered.recorder());
        if (c.answerWaiting) {
            // The answer stays queued for the owner loop.
            ASSERT_TRUE(waitFor([&] { return dispatcher.pendingCount() > 0; }));
        } else {
            ASSERT_TRUE(waitFor([&] { return login1.asked.load() > 0; }));
            ASSERT_EQ(login1.calls.load(), 0);
        }
        ASSERT_EQ(login1.asked.load(), 1);
        if (c.destroy)
            inhibitor.reset();
        else
            inhibitor->release();
        ASSERT_TRUE(waitFor([&] { return login1.calls.load() > 0; }));
        dispatcher.runPending();
        EXPECT_TRUE(login1.lockReleased(5000));
        EXPECT_EQ(answered.times, 0);
        if (inhibitor) {
            EXPECT_FALSE(inhibitor->held());
            // Asked again: a new question and a new lock.
            Answered again = acquireAndWait(*inhibitor, dispatcher);
            EXPECT_EQ(again.held, true) << again.note;
            EXPECT_EQ(login1.calls.load(), 2);
        }
    }
}

}  // namespace
}  // namespace sorvikan::dbus
