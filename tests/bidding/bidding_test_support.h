/*
 * Test support for the bid scheduler, built around a fake clock fixed to one day and a job sink
 * that stores what it is handed instead of running it. RecordingJobs stands in for both job ports.
 * HintCounter counts one kind of document notice. IdleScheduler wires a communication scheduler to
 * a queue dispatcher whose end handler does nothing. SchedulerFixture builds the document, clock
 * and bid scheduler on these, so a test adds items, signs in, moves the clock and then reads
 * jobs.submitted. The fixture's members are declared jobs, doc, clock, scheduler because each
 * later one is built from the earlier ones.
 */
#pragma once

// A document with a fake clock and a job port that only records what it is handed, so the
// scheduler's decisions can be read without any network.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bidding/bid_jobs.h"
#include "bidding/bid_scheduler.h"
#include "core/auc_item.h"
#include "core/clock.h"
#include "core/doc_jobs.h"
#include "core/ole_date.h"
#include "core/velto_doc.h"
#include "net/comm_scheduler.h"
#include "net/queue_dispatcher.h"
#include "net/worker_job.h"

namespace sorvikan::bidding::testing {

// Goes through OleDate's calendar parts and its time_t conversion, so the result matches OleDate
// values built from the same parts, as today() in the fixture builds them.
inline core::Clock::TimePoint localTime(int year, int month, int day, int hour, int minute,
                                        int second) {
    auto t = core::OleDate::fromParts(year, month, day, hour, minute, second).toTimeT();
    return std::chrono::system_clock::from_time_t(*t);
}

// Serves as both the bid job port and the document's job port. submit keeps each job, in call
// order, in submitted. startItemInfo records the auction id in refreshed. Every other request is
// ignored.
class RecordingJobs : public BidJobs, public core::DocJobs {
public:
    void submit(std::unique_ptr<net::WorkerJob> job) override {
        submitted.push_back(std::move(job));
    }

    void startItemInfo(core::AucItem& item) override { refreshed.push_back(item.AuctionId); }
    void startThumbnail(core::AucItem&, int) override {}
    void startPersonInfo(core::Person&) override {}
    void ensureLogin(bool) override {}
    void cancelJobsOf(const std::vector<core::AucItem*>&) override {}
    void postFrameCommand(int) override {}
    void beginWaitCursor() override {}
    void endWaitCursor() override {}

    // The bool comparison adds 0 or 1 for each job, so the result is the number of submitted jobs
    // of that kind.
    std::size_t count(net::JobKind kind) const {
        std::size_t n = 0;
        for (const auto& job : submitted) n += job->kind() == kind;
        return n;
    }
    // Keys come in submission order, with duplicates kept, so a test can see a job handed over
    // twice.
    std::vector<std::string> keys(net::JobKind kind) const {
        std::vector<std::string> out;
        for (const auto& job : submitted)
            if (job->kind() == kind) out.push_back(job->key());
        return out;
    }
    // Drops both records so that a test reads only what follows. Releasing the unique_ptrs
    // destroys the stored jobs.
    void clear() {
        submitted.clear();
        refreshed.clear();
    }

    std::vector<std::unique_ptr<net::WorkerJob>> submitted;
    std::vector<std::string> refreshed;
};

// Counts the document's notices of one kind while it lives.
class HintCounter : public core::DocObserver {
public:
    // Registration lasts exactly as long as the object. Copying is deleted so that no second copy
    // removes the same pointer from the document again.
    HintCounter(core::CVeltoDoc& doc, core::UpdateHint hint) : m_doc(doc), m_hint(hint) {
        m_doc.addObserver(this);
    }
    ~HintCounter() override { m_doc.removeObserver(this); }
    HintCounter(const HintCounter&) = delete;
    HintCounter& operator=(const HintCounter&) = delete;
    // Only the hint is compared; the sender and the update object are ignored.
    void onUpdate(const void*, core::UpdateHint hint, const core::UpdateObject&) override {
        count += hint == m_hint;
    }
    int count = 0;

private:
    core::CVeltoDoc& m_doc;
    core::UpdateHint m_hint;
};

// A scheduler that runs nothing: the job-end handlers ask it what waits.
class IdleScheduler : private net::JobEndHandler {
public:
    // m_dispatcher is declared before m_scheduler, so it is constructed before the scheduler takes
    // it by reference. The object itself is passed as the end handler.
    explicit IdleScheduler(std::size_t limit = net::CommScheduler::kDefaultLimit)
        : m_scheduler(m_dispatcher, *this, limit) {}
    net::CommScheduler& get() { return m_scheduler; }

private:
    // Every job end is dropped, so nothing the scheduler waits on is ever finished through this
    // handler.
    void onJobEnded(net::JobEnd, net::WorkerJob&) override {}

    net::QueueDispatcher m_dispatcher;
    net::CommScheduler m_scheduler;
};

class SchedulerFixture : public ::testing::Test {
protected:
    // The clock starts at 11:00:00 on the fixed day, and the scheduler gets a default JobSetup.
    SchedulerFixture()
        : doc(&jobs),
          clock(localTime(2024, 5, 1, 11, 0, 0)),
          scheduler(doc, clock, jobs, JobSetup{}) {}

    // An item in the main group (or the named one, made when missing).
    core::AucItem& addItem(const std::string& id, core::OleDate endTime, std::int32_t bidTime,
                           std::int32_t bidPrice, std::int32_t currentPrice = 1000,
                           const std::string& group = {}) {
        core::AucItem* item = doc.insertAuction(doc.createAuction({id}));
        EXPECT_NE(item, nullptr);
        // A group is created only when a name is given and not yet present. An empty name leaves
        // the item in the main group through setKey on the empty key.
        if (!group.empty() && !doc.groups().find(group)) doc.addGroup(group);
        item->GroupName.setKey(group);
        item->EndTime = endTime;
        item->CurrentPrice = currentPrice;
        item->setReservation(bidTime, bidPrice);
        // Marks the item's own info as done, so a test starts from an item whose details are
        // already in place.
        item->AucItemValue = core::JobStatus::Done;
        return *item;
    }

    void signIn() {
        doc.restoreAccount("taro", "pass");
        // The login moment is taken from the fake clock, so it agrees with the test's current
        // time.
        doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, clock.nowLocal());
    }

    // Moves the fake clock within the same fixed day. today() builds the matching OleDate, for end
    // times compared against it.
    void at(int hour, int minute, int second) {
        clock.set(localTime(2024, 5, 1, hour, minute, second));
    }
    static core::OleDate today(int hour, int minute, int second) {
        return core::OleDate::fromParts(2024, 5, 1, hour, minute, second);
    }

    RecordingJobs jobs;
    core::CVeltoDoc doc;
    core::FakeClock clock;
    BidScheduler scheduler;
};

// Runs a job that was never started to its end on a thread of its own.
inline void runToEnd(net::WorkerJob& job) {
    // Start followed by Wait blocks the caller until the job has finished.
    job.Start();
    job.Wait();
}

}  // namespace sorvikan::bidding::testing
