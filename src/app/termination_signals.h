#pragma once

// SIGTERM, SIGHUP and SIGINT (the session's logout, `kill PID`, Ctrl+C in the terminal) reach
// the GUI thread as a plain call: the signal handler only writes the signal's number into a
// pipe that a socket notifier of the GUI thread reads.

#include <csignal>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace sorvikan::app {

class TerminationSignals {
public:
    // handler runs on the thread that makes this object, once for each signal taken. One such
    // object at a time in a process.
    explicit TerminationSignals(std::function<void(int signal)> handler);
    // Puts the earlier dispositions back.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Empty when the signals are taken; otherwise why not.
    const std::string& error() const { return m_error; }

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

private:
    void readPipe();

    std::function<void(int)> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_installed = false;
    std::string m_error;
};

}  // namespace sorvikan::app
