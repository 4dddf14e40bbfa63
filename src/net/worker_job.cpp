#include "net/worker_job.h"

#include <exception>
#include <system_error>
#include <utility>

#include "core/cp932.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/answer_dates.h"
#include "net/http_client.h"
#include "net/job_watch.h"
#include "net/worker_pool.h"

namespace sorvikan::net {

WorkerJob::WorkerJob(JobKind kind, ConnectionInfo connection, std::string key)
    : m_kind(kind), m_connection(std::move(connection)), m_key(std::move(key)) {}

WorkerJob::~WorkerJob() {
    // Last resort against std::terminate and a pool thread running a destroyed job; every owner
    // has waited already.
    if (m_started && !IsFinished()) {
        m_cancel.raise();
        Wait();
    }
    if (m_thread.joinable()) m_thread.join();
}

void WorkerJob::Completion::finish(bool cancelled) {
    std::lock_guard lock(mutex);
    cancelledAtEnd = cancelled;
    finished = true;
    // Under the lock: the owner cannot see the end (and destroy the job) before this returns.
    changed.notify_all();
}

int WorkerJob::Compare(const WorkerJob& other) const {
    if (m_kind != other.m_kind) return m_kind < other.m_kind ? -1 : 1;
    return core::cp932::compare(m_key, other.m_key);
}

HttpClient* WorkerJob::requireClient() {
    if (!m_client) setError(std::string(core::text(core::TextId::NoInternet)));
    return m_client.get();
}

void WorkerJob::noteAnswerDate(std::chrono::steady_clock::time_point sent) {
    if (!m_connection.answerDates || !m_client) return;
    const std::string date = headerValue(m_client->rawHeaders(), "Date");
    if (date.empty()) return;
    m_connection.answerDates->answered(date, std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - sent));
}

bool WorkerJob::endAfterFetchFailure(ActivityTrace& trace, std::string error) {
    if (m_client && m_client->isCancelled()) {
        trace.setSucceeded();
        return true;
    }
    setError(std::move(error));
    return false;
}

bool WorkerJob::Start() {
    if (m_started) return false;
    m_started = true;
    try {
        if (m_pool) {
            if (m_pool->post([this] { threadMain(); })) return true;
        } else {
            m_thread = std::thread([this] {
                lowerThreadPriority();
                threadMain();
            });
            return true;
        }
    } catch (const std::system_error&) {
    }
    setError(std::string(core::text(core::TextId::CannotStartJob)));
    m_exitCode = kExitFailed;
    const std::shared_ptr<Completion> done = m_done;
    const bool cancelled = m_cancel.isRaised();
    if (m_endNotice) m_endNotice();
    if (m_watch) m_watch->ended();  // on the owner thread: no thread could take the job
    done->finish(cancelled);
    return false;
}

void WorkerJob::threadMain() {
    // Borrowed only now, so that the hundreds of jobs an import queues hold no clients while
    // they wait; and here rather than on the owner thread, which every job's start and end
    // pass through.
    bool ok = false;
    try {
        if (m_connection.session)
            m_client = m_connection.session->createClient(m_connection.UserId, m_cancel);
        ok = Run();
    } catch (...) {
        // A job that throws is a failed job; the exception must not end the program.
        setError(std::string(core::text(core::TextId::UnexpectedJobError)));
        ok = false;
    }
    const bool cancelled = m_cancel.isRaised();
    m_exitCode = ok ? kExitSucceeded : kExitFailed;
    // The client goes back before the end is told, so the next job of the user can have it.
    m_client.reset();
    const std::shared_ptr<Completion> done = m_done;
    if (m_endNotice) m_endNotice();
    // Before the end is marked: once it is, the owner may let the job and its watch go. The
    // watcher still waits for the work (Wait) before it reads the results.
    if (m_watch) m_watch->ended();
    // The last touch of the job on this thread.
    done->finish(cancelled);
}

bool WorkerJob::IsFinished() const {
    std::lock_guard lock(m_done->mutex);
    return m_done->finished;
}

bool WorkerJob::waitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_done->mutex);
    return m_done->changed.wait_for(lock, timeout, [this] { return m_done->finished; });
}

bool WorkerJob::Wait(std::chrono::milliseconds timeout) {
    if (!m_started) return false;
    if (!waitFinished(timeout)) return false;
    if (m_thread.joinable()) m_thread.join();
    return true;
}

void WorkerJob::Wait() {
    if (!m_started) return;
    {
        std::unique_lock lock(m_done->mutex);
        m_done->changed.wait(lock, [this] { return m_done->finished; });
    }
    if (m_thread.joinable()) m_thread.join();
}

void WorkerJob::Cancel() {
    m_cancel.raise();
}

bool WorkerJob::IsCancelled() const {
    {
        std::lock_guard lock(m_done->mutex);
        if (m_done->finished) return m_done->cancelledAtEnd;
    }
    return m_cancel.isRaised();
}

void WorkerJob::announceWaiting() {
    if (m_waitNotice) m_waitNotice();
}

void WorkerJob::addPage() {
    m_pageCount.fetch_add(1, std::memory_order_relaxed);
    if (m_watch) m_watch->pageDone();
}

void WorkerJob::setError(std::string message) {
    m_failed = true;
    m_errorMessage = std::move(message);
}

}  // namespace sorvikan::net
