#include "dbus/login1_inhibitor.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "net/dispatcher.h"

namespace sorvikan::dbus {

struct Login1Inhibitor::Question {
    // Set on the owner thread when the answer is no longer wanted.
    std::atomic<bool> dropped{false};
    // Set by the question's thread as its last step.
    std::atomic<bool> finished{false};
};

namespace {

constexpr const char* kDefaultSystemBus = "unix:path=/run/dbus/system_bus_socket";
// How often a waiting question looks whether it was dropped.
constexpr int kLookMs = 50;

struct ErrorGuard {
    ErrorGuard() { dbus_error_init(&error); }
    ~ErrorGuard() { dbus_error_free(&error); }
    std::string text(const char* otherwise) const {
        return dbus_error_is_set(&error) ? error.message : otherwise;
    }
    DBusError error;
};

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
struct PendingUnref {
    void operator()(DBusPendingCall* p) const { dbus_pending_call_unref(p); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;
using Pending = std::unique_ptr<DBusPendingCall, PendingUnref>;

// The lock on its way to the owner thread: closed with the last copy unless someone took it, so
// an answer that is never run (a dispatcher that went away) leaks no lock.
class LockFd {
public:
    explicit LockFd(int fd) : m_fd(fd) {}
    ~LockFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    LockFd(const LockFd&) = delete;
    LockFd& operator=(const LockFd&) = delete;
    bool valid() const { return m_fd >= 0; }
    int take() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

struct Outcome {
    int fd = -1;
    std::string note;
};

Outcome refused(std::string note) {
    return {-1, std::move(note)};
}

// Sends the call and drives the connection until its answer comes, the question is dropped or
// the time is up. Hello goes first without being waited for: the bus answers in order.
Outcome askForLock(const std::string& address, const std::string& who, const std::string& why,
                   const std::atomic<bool>& dropped) {
    ErrorGuard err;
    // A private connection: closed as soon as the lock is had, and never shared with a bus
    // connection some library of the process keeps.
    Connection connection(dbus_connection_open_private(address.c_str(), &err.error));
    if (!connection) return refused("no system bus: " + err.text("unknown error"));
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);

    Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                               DBUS_INTERFACE_DBUS, "Hello"));
    Message call(dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                              "org.freedesktop.login1.Manager", "Inhibit"));
    if (!hello || !call) return refused("out of memory");
    const char* what = "sleep";
    const char* whoText = who.c_str();
    const char* reason = why.c_str();
    const char* mode = "block";
    if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &whoText,
                                  DBUS_TYPE_STRING, &reason, DBUS_TYPE_STRING, &mode,
                                  DBUS_TYPE_INVALID))
        return refused("out of memory");
    DBusPendingCall* helloAnswer = nullptr;
    DBusPendingCall* callAnswer = nullptr;
    const bool sent = dbus_connection_send_with_reply(connection.get(), hello.get(), &helloAnswer,
                                                      Login1Inhibitor::kAnswerTimeoutMs) &&
                      dbus_connection_send_with_reply(connection.get(), call.get(), &callAnswer,
                                                      Login1Inhibitor::kAnswerTimeoutMs);
    Pending helloPending(helloAnswer), pending(callAnswer);
    if (!sent) return refused("out of memory");
    if (!helloPending || !pending) return refused("no system bus: disconnected");

    // The connection has no main loop to time the call out: the deadline is kept here.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Login1Inhibitor::kAnswerTimeoutMs);
    while (!dbus_pending_call_get_completed(pending.get())) {
        if (dropped) return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return refused("no login manager: no answer within " +
                           std::to_string(Login1Inhibitor::kAnswerTimeoutMs / 1000) + " s");
        if (!dbus_connection_read_write_dispatch(connection.get(), kLookMs)) break;
    }
    Message answer(dbus_pending_call_steal_reply(pending.get()));
    if (!answer) return refused("no system bus: disconnected");
    if (dbus_set_error_from_message(&err.error, answer.get())) {
        // Without a name on the bus the call's refusal says little; the bus's own says why.
        Message helloAnswerMessage(dbus_pending_call_get_completed(helloPending.get())
                                       ? dbus_pending_call_steal_reply(helloPending.get())
                                       : nullptr);
        ErrorGuard busErr;
        if (helloAnswerMessage &&
            dbus_set_error_from_message(&busErr.error, helloAnswerMessage.get()))
            return refused("no system bus: " + busErr.text("refused"));
        return refused("no login manager: " + err.text("no answer"));
    }
    int fd = -1;
    if (!dbus_message_get_args(answer.get(), &err.error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID))
        return refused("unexpected answer from the login manager: " + err.text("no lock"));
    return {fd, {}};
}

}  // namespace

Login1Inhibitor::Login1Inhibitor(std::string who, net::Dispatcher& dispatcher)
    : m_who(std::move(who)), m_dispatcher(dispatcher) {}

Login1Inhibitor::~Login1Inhibitor() {
    release();
    for (Worker& worker : m_workers) worker.thread.join();
}

void Login1Inhibitor::acquire(const std::string& why, Answer answer) {
    if (m_fd >= 0) {
        answer(true, {});
        return;
    }
    if (m_question) return;
    joinFinished();
    // The address is read each time (libdbus's own system bus lookup keeps the first one it
    // found for the life of the process), and here: the environment belongs to the owner thread.
    const char* set = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string address = set && *set ? set : kDefaultSystemBus;
    auto question = std::make_shared<Question>();
    m_question = question;
    std::thread thread([this, &dispatcher = m_dispatcher, question, address = std::move(address),
                        who = m_who, why, answer = std::move(answer)]() mutable {
        Outcome outcome = askForLock(address, who, why, question->dropped);
        auto lock = std::make_shared<LockFd>(outcome.fd);
        if (!question->dropped) {
            // The inhibitor is looked at only when the question still stands: a dropped one
            // may belong to an inhibitor that is gone.
            dispatcher.post(
                [this, question, lock, note = std::move(outcome.note), answer = std::move(answer)] {
                    if (question->dropped) return;
                    m_question.reset();
                    if (lock->valid()) {
                        m_fd = lock->take();
                        answer(true, {});
                    } else {
                        answer(false, note);
                    }
                });
        }
        question->finished = true;
    });
    m_workers.push_back(Worker{std::move(thread), std::move(question)});
}

void Login1Inhibitor::release() {
    if (m_question) {
        m_question->dropped = true;
        m_question.reset();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void Login1Inhibitor::joinFinished() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->question->finished) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sorvikan::dbus
