#include "dbus/login1_inhibitor.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace sorvikan::dbus {
namespace {

// The call is made on the owner thread between ticks: a login manager that does not answer
// must not hold the next tick up for long.
constexpr int kCallTimeoutMs = 2000;
constexpr const char* kDefaultSystemBus = "unix:path=/run/dbus/system_bus_socket";

struct ErrorGuard {
    ErrorGuard() { dbus_error_init(&error); }
    ~ErrorGuard() { dbus_error_free(&error); }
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

}  // namespace

bool Login1Inhibitor::acquire(const std::string& why, std::string& note) {
    if (m_fd >= 0) return true;
    ErrorGuard err;
    // A private connection: closed as soon as the lock is had, and never shared with a bus
    // connection some library of the process keeps.
    // The address is read each time (libdbus's own system bus lookup keeps the first one it
    // found for the life of the process).
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::unique_ptr<DBusConnection, ConnectionCloser> connection(dbus_connection_open_private(
        address && *address ? address : kDefaultSystemBus, &err.error));
    if (connection && !dbus_bus_register(connection.get(), &err.error)) connection.reset();
    if (!connection) {
        note = std::string("no system bus: ") +
               (dbus_error_is_set(&err.error) ? err.error.message : "unknown error");
        return false;
    }
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    std::unique_ptr<DBusMessage, MessageUnref> call(
        dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "Inhibit"));
    if (!call) {
        note = "out of memory";
        return false;
    }
    const char* what = "sleep";
    const char* who = m_who.c_str();
    const char* reason = why.c_str();
    const char* mode = "block";
    if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                                  DBUS_TYPE_STRING, &reason, DBUS_TYPE_STRING, &mode,
                                  DBUS_TYPE_INVALID)) {
        note = "out of memory";
        return false;
    }
    std::unique_ptr<DBusMessage, MessageUnref> reply(dbus_connection_send_with_reply_and_block(
        connection.get(), call.get(), kCallTimeoutMs, &err.error));
    if (!reply) {
        note = std::string("no login manager: ") +
               (dbus_error_is_set(&err.error) ? err.error.message : "no answer");
        return false;
    }
    int fd = -1;
    if (!dbus_message_get_args(reply.get(), &err.error, DBUS_TYPE_UNIX_FD, &fd,
                               DBUS_TYPE_INVALID)) {
        note = std::string("unexpected answer from the login manager: ") +
               (dbus_error_is_set(&err.error) ? err.error.message : "no lock");
        return false;
    }
    m_fd = fd;
    return true;
}

void Login1Inhibitor::release() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace sorvikan::dbus
