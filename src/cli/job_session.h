#pragma once

// The document's jobs run from the companion: the program's HTTP session, the communication
// scheduler and an owner loop on the calling thread that hands job ends to the document.

#include <chrono>
#include <memory>

#include "bidding/document_jobs.h"
#include "cli/cli_session.h"
#include "cli/stream_activity_log.h"
#include "core/site_time_clock.h"
#include "net/queue_dispatcher.h"
#include "tools/site_date_check.h"

namespace sorvikan::cli {

class JobSession {
public:
    // The document takes the session's jobs port while this object lives. With log set, the
    // jobs' start and end lines go to the context's error stream.
    JobSession(CliContext& context, core::CVeltoDoc& doc, bool log = false);
    ~JobSession();
    JobSession(const JobSession&) = delete;
    JobSession& operator=(const JobSession&) = delete;

    bidding::DocumentJobs& jobs() { return *m_jobs; }
    net::QueueDispatcher& dispatcher() { return m_dispatcher; }
    const core::SiteConfig& site() const { return m_session.site(); }
    // The site's time: the machine's until a measurement says otherwise (`run` measures).
    std::shared_ptr<core::Clock> clock() const { return m_clock; }
    core::SiteTimeClock& siteClock() { return *m_clock; }
    // Where the jobs hand the Date headers of the site's answers (`run`'s keeper looks at it).
    std::shared_ptr<tools::SiteDateCheck> dateCheck() const { return m_dateCheck; }
    // For the jobs the tools run themselves, on the same session (and so with the cookies of
    // the document's login).
    net::ConnectionInfo connection(const std::string& userId) const {
        return net::ConnectionInfo{m_session.clientFactory(), userId, m_log};
    }

    // Runs job ends on this thread until no job runs or waits; false when the limit passed first.
    bool waitForJobs(std::chrono::milliseconds limit = std::chrono::minutes(30));

private:
    CliSession m_session;
    std::shared_ptr<core::SiteTimeClock> m_clock;
    std::shared_ptr<tools::SiteDateCheck> m_dateCheck;
    std::shared_ptr<StreamActivityLog> m_log;
    net::QueueDispatcher m_dispatcher;
    std::unique_ptr<bidding::DocumentJobs> m_jobs;
};

}  // namespace sorvikan::cli
