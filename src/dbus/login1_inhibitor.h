#pragma once

// The login manager's sleep inhibitor (org.freedesktop.login1 Manager.Inhibit "sleep", mode
// "block") on the system bus. The lock lives as long as the file descriptor the call returns;
// releasing closes it. Where no system bus or login manager answers, the answer says so.
//
// The call is made on a thread of its own and its answer handed to the owner thread through the
// dispatcher: a slow login manager never holds up the tick that asked.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bidding/sleep_guard.h"

namespace sorvikan::net {
class Dispatcher;
}

namespace sorvikan::dbus {

class Login1Inhibitor : public bidding::SleepInhibitor {
public:
    // who: the program's name as the login manager lists it. The dispatcher must outlive the
    // inhibitor; answers run on its owner thread.
    Login1Inhibitor(std::string who, net::Dispatcher& dispatcher);
    // Drops a question still unanswered and waits for its thread, which stops at its next look
    // (a few tens of milliseconds).
    ~Login1Inhibitor() override;
    Login1Inhibitor(const Login1Inhibitor&) = delete;
    Login1Inhibitor& operator=(const Login1Inhibitor&) = delete;

    void acquire(const std::string& why, Answer answer) override;
    void release() override;
    bool held() const { return m_fd >= 0; }
    bool asking() const { return static_cast<bool>(m_question); }

    // How long an answer is waited for before the question counts as refused.
    static constexpr int kAnswerTimeoutMs = 25000;

private:
    struct Question;
    struct Worker {
        std::thread thread;
        std::shared_ptr<Question> question;
    };
    // Joins the threads whose question is over.
    void joinFinished();

    std::string m_who;
    net::Dispatcher& m_dispatcher;
    int m_fd = -1;
    // The question whose answer has not reached the owner thread yet.
    std::shared_ptr<Question> m_question;
    std::vector<Worker> m_workers;
};

}  // namespace sorvikan::dbus
