#pragma once

// The login manager's sleep inhibitor (org.freedesktop.login1 Manager.Inhibit "sleep", mode
// "block") on the system bus. The lock lives as long as the file descriptor the call returns;
// releasing closes it. Where no system bus or login manager answers, acquire() says so.

#include <string>

#include "bidding/sleep_guard.h"

namespace sorvikan::dbus {

class Login1Inhibitor : public bidding::SleepInhibitor {
public:
    // who: the program's name as the login manager lists it.
    explicit Login1Inhibitor(std::string who) : m_who(std::move(who)) {}
    ~Login1Inhibitor() override { release(); }
    Login1Inhibitor(const Login1Inhibitor&) = delete;
    Login1Inhibitor& operator=(const Login1Inhibitor&) = delete;

    bool acquire(const std::string& why, std::string& note) override;
    void release() override;
    bool held() const { return m_fd >= 0; }

private:
    std::string m_who;
    int m_fd = -1;
};

}  // namespace sorvikan::dbus
