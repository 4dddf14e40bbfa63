#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/cancel_signal.h"
#include "net/connection_info.h"
#include "net/job_kind.h"

namespace sorvikan::net {

class ActivityTrace;
class CommScheduler;
class JobWatch;
class WorkerPool;

// One exchange with the site, run once on a worker thread: one of the scheduler's pool, or, for
// jobs run outside it and for bids (whose thread waits for its moment), a thread of its own. The
// job keeps its inputs and results in itself; the owner thread reads the results only after the
// work has ended (Wait), so results need no locks. Failures are an error flag and text: nothing
// is thrown across threads. The job borrows its HTTP client when it starts and gives it back
// when its work ends.
class WorkerJob {
public:
    static constexpr int kExitSucceeded = 1234;
    static constexpr int kExitFailed = 9876;

    WorkerJob(JobKind kind, ConnectionInfo connection, std::string key);
    // Owners wait for the thread before destroying a started job; the derived part of a job
    // whose Run still executes would otherwise be gone.
    virtual ~WorkerJob();
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // Kind first, then the key in code page 932 order; 0 means the same job.
    virtual int Compare(const WorkerJob& other) const;

    // Owner thread, once. False when no thread could run it: the job then counts as ended with
    // an error (and, when scheduled, still reports its end).
    bool Start();
    bool IsStarted() const { return m_started; }
    // Any thread.
    bool IsFinished() const;
    // Owner thread: waits up to the time for the work to end; true when it has (and then the
    // results may be read).
    bool Wait(std::chrono::milliseconds timeout);
    // Owner thread: waits without limit. Returns at once for a job never started.
    void Wait();

    // Owner thread, before Start: the watch hears of each page the job finishes and of its end
    // (a dialog runner waits on it instead of asking the job again and again). It must outlive
    // the job's work: the owner waits for the job (Wait) before letting the watch go, and reads
    // the results only after that wait.
    void watchWith(JobWatch* watch) { m_watch = watch; }

    // Any thread. The job stops at its client's next wait or its next check between requests.
    void Cancel();
    // While the job runs: whether a cancel was asked. Once it has ended: whether a cancel had
    // arrived by the time its work returned; a later cancel does not void finished results.
    bool IsCancelled() const;

    JobKind kind() const { return m_kind; }
    JobEnd endKind() const { return endOf(m_kind); }
    const std::string& key() const { return m_key; }
    const std::string& userKey() const { return m_connection.UserId; }
    // Pages processed so far; any thread.
    int pageCount() const { return m_pageCount.load(std::memory_order_relaxed); }

    // Results, once the thread has ended.
    bool failed() const { return m_failed; }
    const std::string& errorMessage() const { return m_errorMessage; }
    int exitCode() const { return m_exitCode; }
    std::int32_t serverNumber() const { return m_serverNumber; }
    const std::string& pagePrefix() const { return m_pagePrefix; }
    const std::string& extraText() const { return m_extraText; }
    const std::string& pageText() const { return m_pageText; }

protected:
    // The job's work, on its thread. True for success.
    virtual bool Run() = 0;

    void setError(std::string message);
    void addPage();
    HttpClient* client() const { return m_client.get(); }
    // The job's client; without one the job fails with the no-connection text and gets nullptr.
    HttpClient* requireClient();
    // How a job ends after a fetch failed: a cancelled fetch carries no error text and ends
    // quietly (true, and the trace counts the job as done); any other failure becomes the job's
    // error (false).
    bool endAfterFetchFailure(ActivityTrace& trace, std::string error);
    ActivityLog* activityLog() const { return m_connection.activityLog.get(); }
    // Job thread, right after an answer of the site arrived on the job's client (the request
    // having left at `sent`): its Date header goes to whoever keeps the site's time.
    void noteAnswerDate(std::chrono::steady_clock::time_point sent);
    CancelSignal& cancelSignal() { return m_cancel; }
    // Job thread: the job has all it needs and only waits for its moment, sending nothing
    // until then. A scheduler may let another job run in its place meanwhile.
    void announceWaiting();

    std::int32_t m_serverNumber = 0;
    std::string m_pagePrefix;
    std::string m_extraText;
    std::string m_pageText;

private:
    friend class CommScheduler;

    // Shared with the thread that runs the job, which signals through it after its last touch
    // of the job: the owner may destroy the job as soon as it sees the end.
    struct Completion {
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
        bool cancelledAtEnd = false;
        void finish(bool cancelled);
    };

    void threadMain();
    bool waitFinished(std::chrono::milliseconds timeout);

    const JobKind m_kind;
    const ConnectionInfo m_connection;
    const std::string m_key;
    CancelSignal m_cancel;
    // Declared after the signal: the client holds on to it.
    std::shared_ptr<HttpClient> m_client;

    std::thread m_thread;
    // Set by the scheduler before the start: the pool that runs the job instead of a thread of
    // its own.
    WorkerPool* m_pool = nullptr;
    bool m_started = false;
    std::atomic<int> m_pageCount{0};
    bool m_failed = false;
    std::string m_errorMessage;
    int m_exitCode = 0;

    const std::shared_ptr<Completion> m_done = std::make_shared<Completion>();

    // Set only while the job is in the scheduler's running list: how its end reaches the owner
    // thread. Written on the owner thread before the start and after the end only.
    std::function<void()> m_endNotice;
    // Set with m_endNotice: how the owner thread hears that the job only waits.
    std::function<void()> m_waitNotice;
    JobWatch* m_watch = nullptr;
};

}  // namespace sorvikan::net
