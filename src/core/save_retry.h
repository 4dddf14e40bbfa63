#pragma once

// When a running list is saved. Bidding never waits for the disk: a failed save (disk full,
// folder gone, no permission) leaves the document in memory and modified, and is tried again
// after a pause that doubles up to a limit, until a save succeeds.

#include <chrono>
#include <functional>
#include <string>

namespace sorvikan::core {

class SaveRetry {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Empty when the save succeeded, else why it did not.
    using SaveFunction = std::function<std::string()>;

    static constexpr std::chrono::milliseconds kMinInterval{1000};
    static constexpr std::chrono::milliseconds kFirstPause{1000};
    static constexpr std::chrono::milliseconds kLongestPause{30000};

    explicit SaveRetry(SaveFunction save) : m_save(std::move(save)) {}

    enum class Outcome { NotDue, Saved, Failed };
    // Saves a modified document when the last save is at least kMinInterval ago, or after a
    // failure when its pause has passed.
    Outcome tick(bool modified, TimePoint now);
    // Saves at once whatever the pauses say (a change handed over by another process, exit).
    Outcome saveNow(TimePoint now);

    bool failing() const { return m_failures > 0; }
    int failures() const { return m_failures; }
    const std::string& lastError() const { return m_lastError; }
    // When the next try is due after a failure.
    TimePoint nextTry() const { return m_nextTry; }
    std::chrono::milliseconds pause() const { return m_pause; }

private:
    SaveFunction m_save;
    TimePoint m_lastSave{};
    TimePoint m_nextTry{};
    std::chrono::milliseconds m_pause{0};
    int m_failures = 0;
    std::string m_lastError;
};

}  // namespace sorvikan::core
