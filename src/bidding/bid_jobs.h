#pragma once

// What the bidding side asks of the owner thread's job machinery beyond the document's own job
// port (item refreshes go through the document): the class that runs the document's jobs over
// the communication scheduler implements it and forwards their ends to BidScheduler.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/connection_info.h"
#include "site/login_job.h"

namespace sorvikan::net {
class ActivityLog;
class WorkerJob;
}  // namespace sorvikan::net

namespace sorvikan::bidding {

class BidJobs {
public:
    virtual ~BidJobs() = default;

    // Hands a job that was never started to the communication scheduler.
    virtual void submit(std::unique_ptr<net::WorkerJob> job) = 0;

    // Never blocks: opens the user's connections to the hosts of the addresses ahead of bids
    // starting soon, on as many clients as bids are expected to run at once, so that their
    // requests do not wait for new connections.
    virtual void warmUp(const std::string& userKey, std::vector<std::string> addresses,
                        std::size_t clients) {
        (void)userKey, (void)addresses, (void)clients;
    }
};

// What login and bid jobs are made with.
struct JobSetup {
    std::shared_ptr<net::HttpClientFactory> session;
    std::shared_ptr<net::ActivityLog> activityLog;
    core::SiteConfig site;
    // How a login clears the previous sign-in (the session's MultiLogon and cookie jar).
    site::PreviousSignIn previousSignIn;
    // Where bid jobs hand the Date headers of the site's answers.
    std::shared_ptr<net::AnswerDates> answerDates = {};

    net::ConnectionInfo connection(const std::string& userId) const {
        return net::ConnectionInfo{session, userId, activityLog, answerDates};
    }
};

}  // namespace sorvikan::bidding
