#pragma once

// When the account signs in again, and what the end of a login job leaves in the document.

#include <cstdint>
#include <optional>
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

// What the reservations ahead ask of the login, worked out by the bid scheduler on each tick.
struct LoginOutlook {
    // A reservation's window is open or opens within kBidSoonSeconds: a failed login is tried
    // again within seconds rather than after the ordinary pause.
    bool bidSoon = false;
    // The latest end (whole seconds, bidding::wholeSeconds) of the windows that open within
    // kRenewAheadSeconds: a session that would run out before it is renewed first.
    std::optional<std::int64_t> latestNearWindowEnd;
};

class LoginPolicy {
public:
    // A failed login is not tried again before this pause, unless forced or a bid is near.
    static constexpr std::int64_t kRetryPauseSeconds = 60;
    // With a bid near, the pause after n failures in a row: the next tick, then doubling up to
    // this.
    static constexpr std::int64_t kLongestNearRetryPauseSeconds = 16;
    // A login is trusted this long; the site's own sign-in lasts a little longer.
    static constexpr std::int64_t kValiditySeconds = std::int64_t{23} * 3600;
    // A valid session is renewed in the background this long before it runs out, and before a
    // window that opens this soon would outlast it.
    static constexpr std::int64_t kRenewAheadSeconds = 15 * 60;
    static constexpr std::int64_t kBidSoonSeconds = 5 * 60;

    // All three must outlive the policy; setup is read whenever a job is made.
    LoginPolicy(core::CVeltoDoc& doc, const core::Clock& clock, BidJobs& jobs,
                const JobSetup& setup);

    // True when the account can be used now: signed in, or a session that is still valid
    // while its renewal runs or after a renewal failed. Otherwise a login job is started when
    // one is due (always when forced) and ID and password are both set. A password that
    // cannot be opened on this machine fails at once, and credentials the site refused are not
    // tried again until the account changes.
    bool EnsureLogin(bool force, const LoginOutlook& outlook = {});

    // A page showed that the site no longer knows the session: the next EnsureLogin signs in
    // again from scratch.
    void markSessionLost();

    // Owner thread, once the login job's thread has ended. The end of a login that no longer
    // speaks for the document (the account changed, or a newer login for it waits) is dropped.
    void onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler);

    // The pause before the next try after `failures` communication failures in a row.
    static std::int64_t retryPause(int failures, bool bidSoon);

private:
    std::size_t accountKey() const;
    // Whole seconds the current session still has; nullopt when there is none.
    std::optional<std::int64_t> sessionLeft() const;
    void startLogin(bool renewal);

    core::CVeltoDoc& m_doc;
    const core::Clock& m_clock;
    BidJobs& m_jobs;
    const JobSetup& m_setup;
    // The last successful sign-in and the account it was for, kept while a renewal runs or
    // after it failed.
    core::OleDate m_signedInAt{0.0};
    std::size_t m_signedInAccount = 0;
    int m_communicationFailures = 0;
    // The account whose credentials the site refused; 0 for none.
    std::size_t m_refusedAccount = 0;
};

// The login state as the status display shows it; alert states are drawn red.
struct LoginStatus {
    std::string_view text;
    bool alert = false;
};
LoginStatus loginStatus(core::LoginPhase loginState);

}  // namespace sorvikan::bidding
