#pragma once

// When the account signs in again, and what the end of a login job leaves in the document.

#include <cstdint>
#include <string_view>

#include "bidding/bid_jobs.h"
#include "core/velto_doc.h"

namespace sorvikan::core {
class Clock;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::net {
class CommScheduler;
class WorkerJob;
}  // namespace sorvikan::net

namespace sorvikan::bidding {

class LoginPolicy {
public:
    // A failed login is not tried again before this pause, unless forced.
    static constexpr std::int64_t kRetryPauseSeconds = 60;
    // A login is trusted this long; the site's own sign-in lasts a little longer.
    static constexpr std::int64_t kValiditySeconds = 23 * 3600;

    // All three must outlive the policy; setup is read whenever a job is made.
    LoginPolicy(core::CVeltoDoc& doc, const core::Clock& clock, BidJobs& jobs,
                const JobSetup& setup);

    // True when the account can be used now. Otherwise a login job is started when one is due
    // (always when forced) and ID and password are both set.
    bool EnsureLogin(bool force);

    // Owner thread, once the login job's thread has ended. The end of a login that no longer
    // speaks for the document (the account changed, or a newer login for it waits) is dropped.
    void onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler);

private:
    core::CVeltoDoc& m_doc;
    const core::Clock& m_clock;
    BidJobs& m_jobs;
    const JobSetup& m_setup;
};

// The login state as the status display shows it; alert states are drawn red.
struct LoginStatus {
    std::string_view text;
    bool alert = false;
};
LoginStatus loginStatus(core::LoginPhase loginState);

}  // namespace sorvikan::bidding
