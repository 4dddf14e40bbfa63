#include "net/worker_job.h"

#include <exception>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "core/cp932.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/job_watch.h"

namespace sorvikan::net {
namespace {

// Network jobs yield to the user interface and to the bid timing: one step below normal.
void lowerThreadPriority() {
#ifdef __linux__
    // On Linux the nice value of a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, current + 1);
#endif
}

}  // namespace

WorkerJob::WorkerJob(JobKind kind, ConnectionInfo connection, std::string key)
    : m_kind(kind), m_connection(std::move(connection)), m_key(std::move(key)) {}

WorkerJob::~WorkerJob() {
    // Last resort against std::terminate; every owner has waited already.
    if (m_thread.joinable()) {
        m_cancel.raise();
        m_thread.join();
    }
}

int WorkerJob::Compare(const WorkerJob& other) const {
    if (m_kind != other.m_kind) return m_kind < other.m_kind ? -1 : 1;
    return core::cp932::compare(m_key, other.m_key);
}

HttpClient* WorkerJob::requireClient() {
    if (!m_client) setError(std::string(core::text(core::TextId::NoInternet)));
    return m_client.get();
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
    // Made only now, so that the hundreds of jobs an import queues hold no connections while
    // they wait.
    if (m_connection.session)
        m_client = m_connection.session->createClient(m_connection.UserId, m_cancel);
    try {
        m_thread = std::thread([this] { threadMain(); });
        return true;
    } catch (const std::system_error&) {
        setError(std::string(core::text(core::TextId::CannotStartJob)));
        m_exitCode = kExitFailed;
        markFinished(m_cancel.isRaised());
        if (m_endNotice) m_endNotice();
        if (m_watch) m_watch->ended();  // on the owner thread: no thread could take the job
        return false;
    }
}

void WorkerJob::threadMain() {
    lowerThreadPriority();
    bool ok = false;
    try {
        ok = Run();
    } catch (...) {
        // A job that throws is a failed job; the exception must not end the program.
        setError(std::string(core::text(core::TextId::UnexpectedJobError)));
        ok = false;
    }
    const bool cancelled = m_cancel.isRaised();
    m_exitCode = ok ? kExitSucceeded : kExitFailed;
    if (m_endNotice) m_endNotice();
    // Before the end is marked: once it is, the owner may let the job and its watch go. The
    // watcher still waits for the thread (Wait) before it reads the results.
    if (m_watch) m_watch->ended();
    markFinished(cancelled);
}

void WorkerJob::markFinished(bool cancelled) {
    {
        std::lock_guard lock(m_stateMutex);
        m_cancelledAtEnd = cancelled;
        m_finished = true;
    }
    m_finishedChanged.notify_all();
}

bool WorkerJob::IsFinished() const {
    std::lock_guard lock(m_stateMutex);
    return m_finished;
}

bool WorkerJob::Wait(std::chrono::milliseconds timeout) {
    if (!m_started) return false;
    {
        std::unique_lock lock(m_stateMutex);
        if (!m_finishedChanged.wait_for(lock, timeout, [this] { return m_finished; })) return false;
    }
    if (m_thread.joinable()) m_thread.join();
    return true;
}

void WorkerJob::Wait() {
    if (!m_started) return;
    {
        std::unique_lock lock(m_stateMutex);
        m_finishedChanged.wait(lock, [this] { return m_finished; });
    }
    if (m_thread.joinable()) m_thread.join();
}

void WorkerJob::Cancel() {
    m_cancel.raise();
}

bool WorkerJob::IsCancelled() const {
    {
        std::lock_guard lock(m_stateMutex);
        if (m_finished) return m_cancelledAtEnd;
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
