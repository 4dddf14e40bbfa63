/*
 * Runs worker jobs from the owner thread: at most m_limit run at once, and the rest wait in a
 * priority-ordered queue whose index finds a waiting job equal to a given one. A job equal to one
 * already running or holding waits until the older ends. Each started job posts its end and wait
 * notices through the dispatcher; on the owner thread a wait notice moves the job from running to
 * holding, and an end joins it, reports it to the handler and starts waiting jobs. Resetting
 * m_alive makes notices still in the dispatcher do nothing.
 */
#include "net/comm_scheduler.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "net/job_status.h"

namespace sorvikan::net {
namespace {

// Searching with a stand-in job spares building a real one (and its client) for a lookup.
class ProbeJob final : public WorkerJob {
public:
    ProbeJob(JobKind kind, std::string_view key) : WorkerJob(kind, {}, std::string(key)) {}

private:
    bool Run() override { return false; }
};

}  // namespace

// A limit of zero becomes one, so queued jobs can still start.
CommScheduler::CommScheduler(Dispatcher& dispatcher, JobEndHandler& handler, std::size_t limit)
    : m_dispatcher(dispatcher),
      m_handler(handler),
      m_limit(limit == 0 ? 1 : limit),
      m_workers(m_limit),
      m_alive(std::make_shared<const CommScheduler*>(this)) {}

CommScheduler::~CommScheduler() {
    // Resetting m_alive first turns notices already posted into no-ops; every job is cancelled
    // before any is waited for, so their endings overlap instead of following one another.
    m_alive.reset();
    for (auto* jobs : {&m_running, &m_holding})
        for (auto& job : *jobs) job->Cancel();
    for (auto* jobs : {&m_running, &m_holding})
        for (auto& job : *jobs) job->Wait();
    m_running.clear();
    m_holding.clear();
    m_waitingIndex.clear();
    m_waiting.clear();
}

bool CommScheduler::Submit(std::unique_ptr<WorkerJob> job) {
    if (!job || job->IsStarted()) return false;
    if (auto found = m_waitingIndex.find(job.get()); found != m_waitingIndex.end())
        dequeue(found->second);  // superseded: the newer job carries the newer inputs
    // An equal job already running is cancelled and this one queued; startWaiting starts it once
    // the older has ended. False means nothing started yet.
    if (WorkerJob* same = findRunning(*job)) {
        same->Cancel();
        enqueue(std::move(job));
        m_handler.onJobCountsChanged();
        return false;
    }
    if (m_running.size() >= m_limit) {
        enqueue(std::move(job));
        m_handler.onJobCountsChanged();
        return false;
    }
    startRunning(std::move(job));
    m_handler.onJobCountsChanged();
    return true;
}

void CommScheduler::CancelAll(const std::function<void(const WorkerJob&)>& onDropped) {
    for (auto* jobs : {&m_running, &m_holding})
        for (auto& job : *jobs) job->Cancel();
    // Running and holding jobs are only cancelled and report their ends later; waiting jobs are
    // dropped at once, with the queue already empty while onDropped runs.
    m_waitingIndex.clear();
    Queue dropped;
    dropped.swap(m_waiting);
    if (onDropped)
        for (const auto& job : dropped) onDropped(*job);
    dropped.clear();
    m_handler.onJobCountsChanged();
}

void CommScheduler::CancelAll(const core::AuctionList& auctions) {
    CancelAll([&auctions](const WorkerJob& dropped) {
        // A job without a key names no auction; otherwise the auction, if still listed, is reset
        // for the kind of job dropped.
        if (dropped.key().empty()) return;
        if (core::AucItem* item = auctions.find(dropped.key()))
            resetForDroppedJob(*item, dropped.kind());
    });
}

void CommScheduler::CancelFor(const std::vector<core::AucItem*>& auctions) {
    std::vector<std::string> ids;
    ids.reserve(auctions.size());
    for (const core::AucItem* item : auctions)
        if (item) ids.push_back(item->AuctionId);
    CancelFor(ids);
}

void CommScheduler::CancelFor(const std::vector<std::string>& auctionIds,
                              std::optional<JobKind> only) {
    // When only is set, jobs of other kinds for the same IDs are left alone.
    const std::unordered_set<std::string> ids(auctionIds.begin(), auctionIds.end());
    auto names = [&](const WorkerJob& job) {
        return !job.key().empty() && ids.count(job.key()) != 0 && (!only || job.kind() == *only);
    };
    for (auto* jobs : {&m_running, &m_holding})
        for (auto& job : *jobs)
            if (names(*job)) job->Cancel();
    for (auto it = m_waiting.end(); it != m_waiting.begin();) {
        auto current = std::prev(it);
        if (names(**current))
            dequeue(current);  // `it` stays valid: list erasure leaves other iterators alone
        else
            it = current;
    }
    m_handler.onJobCountsChanged();
}

std::vector<const WorkerJob*> CommScheduler::waitingJobs() const {
    std::vector<const WorkerJob*> jobs;
    jobs.reserve(m_waiting.size());
    for (const auto& job : m_waiting) jobs.push_back(job.get());
    return jobs;
}

bool CommScheduler::isWaiting(JobKind kind, std::string_view key) const {
    const ProbeJob probe(kind, key);
    return m_waitingIndex.count(&probe) != 0;
}

void CommScheduler::enqueue(std::unique_ptr<WorkerJob> job) {
    // A job of priority above zero goes before the first queued job of lower priority, after the
    // equal ones: with priorities 2, 1, 0 queued, a new 1 lands between the 1 and the 0. Priority
    // zero or below goes to the end.
    const int priority = queuePriority(job->kind());
    auto at = m_waiting.end();
    if (priority > 0)
        at = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const auto& queued) {
            return queuePriority(queued->kind()) < priority;
        });
    const WorkerJob* raw = job.get();
    auto it = m_waiting.insert(at, std::move(job));
    // The index keeps the queue iterator, so dequeue can erase the job without searching the
    // queue.
    m_waitingIndex.emplace(raw, it);
}

std::unique_ptr<WorkerJob> CommScheduler::dequeue(Queue::iterator it) {
    m_waitingIndex.erase(it->get());
    std::unique_ptr<WorkerJob> job = std::move(*it);
    m_waiting.erase(it);
    return job;
}

WorkerJob* CommScheduler::findRunning(const WorkerJob& like) const {
    for (const auto* jobs : {&m_running, &m_holding})
        for (const auto& job : *jobs)
            if (job->Compare(like) == 0) return job.get();
    return nullptr;
}

void CommScheduler::startRunning(std::unique_ptr<WorkerJob> job) {
    WorkerJob* raw = job.get();
    // The job's thread posts this when it ends; the owner thread then reads the job.
    raw->m_endNotice = [this, raw, alive = std::weak_ptr<const CommScheduler*>(m_alive)] {
        m_dispatcher.post([this, raw, alive] {
            if (alive.lock()) deliver(raw);
        });
    };
    raw->m_waitNotice = [this, raw, alive = std::weak_ptr<const CommScheduler*>(m_alive)] {
        m_dispatcher.post([this, raw, alive] {
            if (alive.lock()) holdJob(raw);
        });
    };
    if (raw->kind() != JobKind::BidForItem) raw->m_pool = &m_workers;
    m_running.push_back(std::move(job));
    raw->Start();
}

void CommScheduler::holdJob(WorkerJob* job) {
    // Its end, posted after this notice, may already be queued: the job is then still found
    // among the holding ones.
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [&](const auto& running) { return running.get() == job; });
    if (it == m_running.end()) return;
    m_holding.push_back(std::move(*it));
    m_running.erase(it);
    // A holding job no longer counts against m_limit, so a waiting job may start in its place.
    startWaiting();
    m_handler.onJobCountsChanged();
}

void CommScheduler::deliver(WorkerJob* job) {
    auto same = [&](const auto& started) { return started.get() == job; };
    const bool known = std::any_of(m_running.begin(), m_running.end(), same) ||
                       std::any_of(m_holding.begin(), m_holding.end(), same);
    // An end for a job no longer listed is ignored, so its pointer is only compared, never read.
    if (!known) return;
    // The handler reads what the thread wrote; joining first orders those writes before it.
    job->Wait();
    m_handler.onJobEnded(job->endKind(), *job);
    JobEnded(job);
}

void CommScheduler::JobEnded(WorkerJob* job) {
    for (auto* jobs : {&m_running, &m_holding}) {
        auto it = std::find_if(jobs->begin(), jobs->end(),
                               [&](const auto& started) { return started.get() == job; });
        if (it != jobs->end()) {
            (*it)->m_endNotice = nullptr;
            (*it)->m_waitNotice = nullptr;
            jobs->erase(it);
            break;
        }
    }
    startWaiting();
    m_handler.onJobCountsChanged();
}

void CommScheduler::startWaiting() {
    std::vector<std::unique_ptr<WorkerJob>> setAside;
    // Jobs set aside are queued again only after the loop; put back inside it, the loop would take
    // them again without end.
    while (m_running.size() < m_limit && !m_waiting.empty()) {
        std::unique_ptr<WorkerJob> next = dequeue(m_waiting.begin());
        // Two equal jobs never run at once: the newer waits for the older to end.
        if (findRunning(*next))
            setAside.push_back(std::move(next));
        else
            startRunning(std::move(next));
    }
    for (auto& job : setAside) enqueue(std::move(job));
}

}  // namespace sorvikan::net
