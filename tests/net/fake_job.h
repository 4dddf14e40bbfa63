#pragma once

// Jobs without a network: each blocks in Run until the test releases it (or cancels it), so a
// test decides exactly when every job ends.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/worker_job.h"

namespace sorvikan::net::testing {

// Generous: reaching it means a hang, not a slow machine.
inline constexpr std::chrono::seconds kHang{20};

class Board {
public:
    void release(const std::string& tag) {
        {
            std::lock_guard lock(m_mutex);
            m_released.insert(tag);
        }
        m_changed.notify_all();
    }
    void releaseAll() {
        {
            std::lock_guard lock(m_mutex);
            m_releaseAll = true;
        }
        m_changed.notify_all();
    }
    // Until `count` jobs have entered Run.
    bool waitStarted(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kHang, [&] { return m_started.size() >= count; });
    }
    std::vector<std::string> started() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::vector<std::string> destroyed() const {
        std::lock_guard lock(m_mutex);
        return m_destroyed;
    }

private:
    friend class FakeJob;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    std::vector<std::string> m_destroyed;
    std::set<std::string> m_released;
    bool m_releaseAll = false;
};

struct FakeResult {
    bool succeed = true;
    std::string error;
    int pages = 0;
    std::int32_t serverNumber = 0;
    std::string pageText;
    bool throwInstead = false;
    // Keeps running after a cancel until released, as a job in the middle of a request does.
    bool ignoreCancel = false;
    // Tells the scheduler at once that it only waits for its moment, as a held bid does.
    bool holds = false;
};

class FakeJob : public WorkerJob {
public:
    FakeJob(Board& board, JobKind kind, std::string key, std::string tag, FakeResult result = {})
        : WorkerJob(kind, {}, std::move(key)),
          m_board(board),
          m_tag(std::move(tag)),
          m_result(std::move(result)) {}
    ~FakeJob() override {
        std::lock_guard lock(m_board.m_mutex);
        m_board.m_destroyed.push_back(m_tag);
    }

    const std::string& tag() const { return m_tag; }
    // Read only after the thread has ended.
    std::thread::id runThread() const { return m_runThread; }

protected:
    bool Run() override {
        m_runThread = std::this_thread::get_id();
        // A cancel has to wake the wait below; registered before the lock is taken because it
        // runs at once when the job is already cancelled.
        cancelSignal().onRaise([this] {
            std::lock_guard lock(m_board.m_mutex);
            m_board.m_changed.notify_all();
        });
        if (m_result.holds) announceWaiting();
        {
            std::unique_lock lock(m_board.m_mutex);
            m_board.m_started.push_back(m_tag);
            m_board.m_changed.notify_all();
            m_board.m_changed.wait(lock, [this] {
                return m_board.m_releaseAll || m_board.m_released.count(m_tag) != 0 ||
                       (!m_result.ignoreCancel && cancelSignal().isRaised());
            });
        }
        if (m_result.throwInstead) throw std::runtime_error("fake failure");
        for (int i = 0; i < m_result.pages; ++i) addPage();
        m_serverNumber = m_result.serverNumber;
        m_pageText = m_result.pageText;
        if (!m_result.succeed) setError(m_result.error);
        return m_result.succeed;
    }

private:
    Board& m_board;
    const std::string m_tag;
    const FakeResult m_result;
    std::thread::id m_runThread;
};

}  // namespace sorvikan::net::testing
