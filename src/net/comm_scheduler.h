#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/auction_list.h"
#include "net/dispatcher.h"
#include "net/job_kind.h"
#include "net/worker_job.h"
#include "net/worker_pool.h"

namespace sorvikan::net {

// The document's side of the scheduler.
class JobEndHandler {
public:
    virtual ~JobEndHandler() = default;

    // Owner thread, once per scheduled job, after the job's thread has ended. The handler reads
    // the results (IsCancelled first); the scheduler destroys the job when this returns and then
    // starts a waiting job. Submitting or cancelling from here is allowed.
    virtual void onJobEnded(JobEnd end, WorkerJob& job) = 0;
    // Owner thread: the running or waiting counts changed (the communication pane).
    virtual void onJobCountsChanged() {}
};

// Runs the auction list's jobs: at most `limit` at once, the rest waiting in priority order,
// one job per kind and key. Every member is called on the owner thread. The jobs run on a pool
// of `limit` threads, except bids: a bid's thread waits for its moment, and must never hold up
// (or be held up by) the list's refreshes. A job that announces it only waits for its moment (a
// bid holding its final request) stops counting towards the limit: it sends nothing meanwhile,
// and many bids due together can then all be ready.
class CommScheduler {
public:
    static constexpr std::size_t kDefaultLimit = 10;

    // The dispatcher must outlive the scheduler.
    CommScheduler(Dispatcher& dispatcher, JobEndHandler& handler,
                  std::size_t limit = kDefaultLimit);
    // Cancels the running jobs and waits for their threads; their ends are not reported.
    ~CommScheduler();
    CommScheduler(const CommScheduler&) = delete;
    CommScheduler& operator=(const CommScheduler&) = delete;

    // Takes a job that was never started. True when it started at once; false when it waits
    // (it replaces an equal waiting job, and an equal running job is cancelled).
    bool Submit(std::unique_ptr<WorkerJob> job);

    // Cancels every running job (their ends still arrive) and drops every waiting job.
    // onDropped sees each waiting job just before it is destroyed.
    void CancelAll(const std::function<void(const WorkerJob&)>& onDropped = {});
    // The same for the document: the auctions that dropped jobs name get their statuses reset
    // (resetForDroppedJob).
    void CancelAll(const core::AuctionList& auctions);
    // Cancels the running jobs and drops the waiting jobs whose key is one of the ids (of the
    // one kind only, when given).
    void CancelFor(const std::vector<std::string>& auctionIds,
                   std::optional<JobKind> only = std::nullopt);
    void CancelFor(const std::vector<core::AucItem*>& auctions);

    // The started jobs that have not ended, those that only wait for their moment included.
    std::size_t runningCount() const { return m_running.size() + m_holding.size(); }
    // Of those, the ones that only wait for their moment.
    std::size_t holdingCount() const { return m_holding.size(); }
    std::size_t waitingCount() const { return m_waiting.size(); }
    // The waiting jobs in the order they will start.
    std::vector<const WorkerJob*> waitingJobs() const;
    bool isWaiting(JobKind kind, std::string_view key) const;

private:
    struct ByCompare {
        bool operator()(const WorkerJob* a, const WorkerJob* b) const { return a->Compare(*b) < 0; }
    };
    using Queue = std::list<std::unique_ptr<WorkerJob>>;

    void enqueue(std::unique_ptr<WorkerJob> job);
    std::unique_ptr<WorkerJob> dequeue(Queue::iterator it);
    WorkerJob* findRunning(const WorkerJob& like) const;
    void startRunning(std::unique_ptr<WorkerJob> job);
    void holdJob(WorkerJob* job);
    void deliver(WorkerJob* job);
    void JobEnded(WorkerJob* job);
    void startWaiting();

    Dispatcher& m_dispatcher;
    JobEndHandler& m_handler;
    const std::size_t m_limit;
    // Before the lists: destroyed last, once every job on it has ended.
    WorkerPool m_workers;
    std::vector<std::unique_ptr<WorkerJob>> m_running;  // in start order
    // Started jobs that announced they only wait for their moment; outside the limit.
    std::vector<std::unique_ptr<WorkerJob>> m_holding;
    Queue m_waiting;
    std::map<const WorkerJob*, Queue::iterator, ByCompare> m_waitingIndex;
    // Ends posted before the scheduler was destroyed find it gone through this.
    std::shared_ptr<const CommScheduler*> m_alive;
};

}  // namespace sorvikan::net
