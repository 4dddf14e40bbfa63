#pragma once

// Runs the document's jobs: starts them on the communication scheduler when the document asks
// (the DocJobs port) and applies their results when they end, on the owner thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bidding/bid_jobs.h"
#include "bidding/bid_scheduler.h"
#include "core/clock.h"
#include "core/doc_jobs.h"
#include "core/site_config.h"
#include "net/comm_scheduler.h"
#include "net/connection_info.h"

namespace sorvikan::core {
class CVeltoDoc;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::net {
class ActivityLog;
class Dispatcher;
}  // namespace sorvikan::net

namespace sorvikan::site {
class ImageCodec;
}

namespace sorvikan::bidding {

// What a front end hears of job ends, after the document took the results.
class DocumentJobsListener {
public:
    virtual ~DocumentJobsListener() = default;
    virtual void itemInfoEnded(core::AucItem& item, bool cancelled) { (void)item, (void)cancelled; }
    virtual void thumbnailEnded(core::AucItem& item, bool cancelled) {
        (void)item, (void)cancelled;
    }
    virtual void personInfoEnded(core::Person& person, bool cancelled) {
        (void)person, (void)cancelled;
    }
    // The running and waiting counts changed (the communication pane).
    virtual void jobCountsChanged(std::size_t running, std::size_t waiting) {
        (void)running, (void)waiting;
    }
    // A frame command the document asked for (core::kShowAuctionListCommand: show the auction
    // list).
    virtual void frameCommand(int commandId) { (void)commandId; }
    // A login job ended (after the document took its outcome).
    virtual void loginEnded(bool cancelled) { (void)cancelled; }
    // A bid job ended (after the auction took its outcome; the auction may be gone: nullptr).
    virtual void bidEnded(const std::string& auctionId, core::AucItem* item, bool cancelled) {
        (void)auctionId, (void)item, (void)cancelled;
    }
};

struct DocumentJobsServices {
    core::SiteConfig site;
    std::shared_ptr<net::HttpClientFactory> clients;
    // The bid scheduler's clock; bid jobs wait on it for their moments.
    std::shared_ptr<core::Clock> clock;
    std::shared_ptr<const site::ImageCodec> codec;
    std::shared_ptr<net::ActivityLog> activityLog;
    // The "Option" switches are read when a job is made, so the options dialog takes effect at
    // once; must outlive this object.
    const core::Settings* settings = nullptr;
    // How a login clears the previous sign-in (the session's MultiLogon and cookie jar).
    site::PreviousSignIn previousSignIn;
    // Where item refreshes and bids hand the Date headers of the site's answers (the keeper of
    // the site's time checks its offset by them); none when nobody keeps it.
    std::shared_ptr<net::AnswerDates> answerDates = {};
};

class DocumentJobs : public core::DocJobs, public net::JobEndHandler, public BidJobs {
public:
    // Becomes the document's jobs port until destroyed.
    DocumentJobs(core::CVeltoDoc& doc, net::Dispatcher& dispatcher, DocumentJobsServices services);
    ~DocumentJobs() override;
    DocumentJobs(const DocumentJobs&) = delete;
    DocumentJobs& operator=(const DocumentJobs&) = delete;

    void setListener(DocumentJobsListener* listener) { m_listener = listener; }

    net::CommScheduler& scheduler() { return *m_scheduler; }
    // Reservations, immediate bids, the bid test and the login policy; the front end calls its
    // BidTick once a second.
    BidScheduler& bids() { return *m_bids; }
    std::size_t activeJobs() const {
        return m_scheduler->runningCount() + m_scheduler->waitingCount();
    }
    // Stops all communication; the statuses of dropped jobs (auctions' and sellers') are
    // reset, and a bid job it stops leaves its reservation stopped until the user sets it
    // again. The tick starts nothing until every stopped job has ended.
    void cancelAll();

    // core::DocJobs
    void startItemInfo(core::AucItem& item) override;
    void startThumbnail(core::AucItem& item, int thumbnailOption) override;
    void startPersonInfo(core::Person& person) override;
    void ensureLogin(bool force) override;
    void cancelJobsOf(const std::vector<core::AucItem*>& items) override;
    void withdrawBids(const std::vector<core::AucItem*>& items) override;
    // The list is being replaced (new, open, close): everything stops, and the ends of the
    // old list's jobs are dropped rather than written into the new list's auctions.
    void contentsReplaced() override;
    void postFrameCommand(int commandId) override;
    void beginWaitCursor() override {}
    void endWaitCursor() override {}

    // BidJobs
    void submit(std::unique_ptr<net::WorkerJob> job) override;
    void warmUp(const std::string& userKey, std::vector<std::string> addresses,
                std::size_t clients) override;

    // net::JobEndHandler (the scheduler calls these on the owner thread)
    void onJobEnded(net::JobEnd end, net::WorkerJob& job) override;
    void onJobCountsChanged() override;

private:
    void itemInfoEnded(net::WorkerJob& job);
    void thumbnailEnded(net::WorkerJob& job);
    void personInfoEnded(net::WorkerJob& job);
    net::ConnectionInfo connection() const;
    void schedule(std::unique_ptr<net::WorkerJob> job);
    // True when the job was started for the contents the document holds now.
    bool speaksForCurrentList(const net::WorkerJob& job);

    core::CVeltoDoc& m_doc;
    DocumentJobsServices m_services;
    DocumentJobsListener* m_listener = nullptr;
    std::unique_ptr<net::CommScheduler> m_scheduler;
    std::unique_ptr<BidScheduler> m_bids;
    // Counts the lists the document has held; every job is stamped with the count it was
    // started under.
    std::uint64_t m_listGeneration = 0;
    std::unordered_map<const net::WorkerJob*, std::uint64_t> m_jobGeneration;
};

}  // namespace sorvikan::bidding
