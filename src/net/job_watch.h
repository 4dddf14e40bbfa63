#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sorvikan::net {

// How the thread that waits for a dialog job hears from the job's thread without asking it
// over and over: the job reports each page it finishes and its end. The waiting thread either
// blocks until the next report or has itself woken, when it waits inside an event loop of its
// own (the desktop program), so that its timers keep their time meanwhile.
class JobWatch {
public:
    JobWatch() = default;
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    // The job's thread.
    void pageDone();
    void ended();

    // Any thread.
    bool hasEnded() const;
    // Blocks until there are more than `seen` reports; returns how many there are.
    std::uint64_t waitForReport(std::uint64_t seen);
    // The wake runs on the job's thread after each report and must be quick (a post to the
    // waiting loop). Set it before looking at hasEnded(), so that an end in between is not
    // missed. Setting another one (or none) returns only when no call of the previous one runs
    // any more, so what it refers to may go after that.
    void setWake(std::function<void()> wake);

private:
    void report(bool end);

    mutable std::mutex m_mutex;
    std::condition_variable m_reported;
    std::uint64_t m_reports = 0;
    bool m_ended = false;

    // Held while the wake runs: replacing it waits for a call under way.
    std::mutex m_wakeMutex;
    std::function<void()> m_wake;
};

}  // namespace sorvikan::net
