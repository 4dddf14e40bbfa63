/*
 * Decides when the account signs in or renews its session, and records in the document how each
 * login job ended. EnsureLogin reads the document's login phase and the session age from the
 * clock, then either reports the account usable or submits a site::LoginJob through BidJobs.
 * onLoginEnded, called once that job has finished, sets the phase and the failure counters that
 * EnsureLogin's retry pause and refusal check read. Accounts are compared by a hash of ID and
 * password, so once either changes, a refused account or remembered session no longer matches.
 */
#include "bidding/login_policy.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "bidding/bid_rules.h"
#include "core/clock.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/comm_scheduler.h"
#include "net/worker_job.h"
#include "site/login_job.h"

namespace sorvikan::bidding {
namespace {

using core::CVeltoDoc;

constexpr core::TextId kNoAccount = core::TextId::NoAccount;

// Whole seconds from `since` to `now`, the half second rounding as the date difference does.
std::optional<std::int64_t> elapsedSeconds(core::OleDate since, core::OleDate now) {
    const auto from = wholeSeconds(since);
    const auto to = wholeSeconds(now);
    if (!from || !to) return std::nullopt;
    return *to - *from;
}

// A date toTm cannot convert, or one before 2000, is not a usable login time, and sessionLeft then
// reports no session.
bool fromYear2000(core::OleDate date) {
    const auto tm = date.toTm();
    return tm && tm->tm_year + 1900 >= 2000;
}

}  // namespace

LoginPolicy::LoginPolicy(core::CVeltoDoc& doc, const core::Clock& clock, BidJobs& jobs,
                         const JobSetup& setup)
    : m_doc(doc), m_clock(clock), m_jobs(jobs), m_setup(setup) {}

// Because ID and password are both hashed, changing either gives a different key, which ends a
// refusal and a remembered session.
std::size_t LoginPolicy::accountKey() const {
    // Never zero, so that zero can stand for no account.
    return std::hash<std::string>{}(m_doc.userId() + '\n' + m_doc.password()) | 1u;
}

// With a bid near: failures 0 or 1 give 1, 2 give 2, 3 give 4, 4 give 8, and 5 or more give 16.
// Capping the doublings at 8 keeps the shift small before the cap applies.
std::int64_t LoginPolicy::retryPause(int failures, bool bidSoon) {
    if (!bidSoon) return kRetryPauseSeconds;
    if (failures <= 1) return 1;
    const int doublings = std::min(failures - 1, 8);
    return std::min<std::int64_t>(std::int64_t(1) << doublings, kLongestNearRetryPauseSeconds);
}

std::optional<std::int64_t> LoginPolicy::sessionLeft() const {
    core::OleDate since;
    // While signed in, the document's login time counts; otherwise only the sign-in remembered for
    // a renewal, and only while it is still for the same account.
    if (m_doc.loginState() == core::LoginPhase::LoggedIn)
        since = m_doc.loginTime();
    else if (m_signedInAccount != 0 && m_signedInAccount == accountKey())
        since = m_signedInAt;
    else
        return std::nullopt;
    // A login time ahead of the clock (the clock was set back since) counts as long ago:
    // waiting for the clock to catch up could keep every bid from being placed.
    const auto elapsed = elapsedSeconds(since, m_clock.nowLocal());
    if (!elapsed || *elapsed < 0 || !fromYear2000(since)) return std::nullopt;
    if (*elapsed >= kValiditySeconds) return std::nullopt;
    // Signed in 22 h 45 min ago: 81900 s elapsed, 900 left, which is exactly kRenewAheadSeconds
    // and so already due for renewal.
    return kValiditySeconds - *elapsed;
}

void LoginPolicy::startLogin(bool renewal) {
    // The LoggingIn phase is set before the job is submitted, so that EnsureLogin calls made
    // meanwhile start no second login.
    m_doc.setLoginState(core::LoginPhase::LoggingIn, std::string());
    m_jobs.submit(std::make_unique<site::LoginJob>(m_setup.connection(m_doc.userId()), m_setup.site,
                                                   m_doc.password(), m_setup.previousSignIn,
                                                   renewal));
}

bool LoginPolicy::EnsureLogin(bool force, const LoginOutlook& outlook) {
    if (m_doc.userId().empty() || m_doc.password().empty()) {
        // The phase is kept and only its message changes, because no job can be started without an
        // ID and password.
        m_doc.setLoginState(m_doc.loginState(), std::string(core::text(kNoAccount)));
        return false;
    }
    if (m_doc.passwordUnreadable()) {
        // Sending the protected text as the password would only count as a wrong password.
        m_doc.setLoginState(core::LoginPhase::Failed,
                            std::string(core::text(core::TextId::PasswordUnreadable)));
        return false;
    }
    const std::optional<std::int64_t> left = sessionLeft();
    if (!force) {
        switch (m_doc.loginState()) {
            case core::LoginPhase::Failed: {
                // Refused credentials get no new job until the account key changes; a session that
                // is still valid stays usable meanwhile.
                if (m_refusedAccount == accountKey()) return left.has_value();
                const auto elapsed = elapsedSeconds(m_doc.loginTime(), m_clock.nowLocal());
                // A login time ahead of the clock is not recent, so the retry goes ahead at once.
                const bool recent = elapsed && *elapsed >= 0;
                if (recent && *elapsed < retryPause(m_communicationFailures, outlook.bidSoon))
                    return left.has_value();
                break;
            }
            case core::LoginPhase::LoggingIn:
                return left.has_value();
            case core::LoginPhase::LoggedIn: {
                if (!left) break;
                bool renew = *left <= kRenewAheadSeconds;
                if (outlook.latestNearWindowEnd) {
                    const auto now = wholeSeconds(m_clock.nowLocal());
                    // Renews when the session would run out before the last near window closes:
                    // now 1000, left 3000, window end 5000 gives 4000 <= 5000.
                    renew = renew || (now && *now + *left <= *outlook.latestNearWindowEnd);
                }
                if (!renew) return true;
                // Due bids keep using the current session while the new one is made.
                m_signedInAt = m_doc.loginTime();
                m_signedInAccount = accountKey();
                startLogin(true);
                return true;
            }
            default:
                break;
        }
    }
    // Reached when forced, after a failure whose pause has passed, without a valid session, or in
    // any other phase. A session still left unforced makes this a renewal that reports the account
    // usable.
    startLogin(!force && left.has_value());
    return !force && left.has_value();
}

void LoginPolicy::markSessionLost() {
    // Forgetting the remembered sign-in means sessionLeft reports nothing unless the document is
    // signed in.
    m_signedInAccount = 0;
    if (m_doc.loginState() != core::LoginPhase::LoggedIn) return;
    m_doc.setLoginState(core::LoginPhase::LoggedOut);
}

void LoginPolicy::onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    // A job for an ID that is no longer the document's has no say over its state.
    if (job.userKey() != m_doc.userId()) return;
    const auto* login = dynamic_cast<const site::LoginJob*>(&job);
    const core::OleDate now = m_clock.nowLocal();
    if (job.IsCancelled()) {
        // Cancelled while a newer login for the same kind and key waits: the LoggingIn phase stays
        // for that job to settle.
        if (scheduler.isWaiting(job.kind(), job.key())) return;
        m_doc.setLoginState(core::LoginPhase::Failed, std::nullopt, now);
    } else if (job.failed()) {
        // A refusal stops retries for this account. Any other failure lengthens retryPause's pause
        // by one step.
        if (login && login->failure() == site::LoginJob::Failure::Credentials) {
            m_refusedAccount = accountKey();
            m_communicationFailures = 0;
        } else {
            ++m_communicationFailures;
        }
        m_doc.setLoginState(core::LoginPhase::Failed, job.errorMessage(), now);
    } else {
        m_communicationFailures = 0;
        m_refusedAccount = 0;
        // A fresh session replaces the remembered one, so the fields for a renewal are cleared.
        m_signedInAccount = 0;
        m_doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, now);
    }
}

LoginStatus loginStatus(core::LoginPhase loginState) {
    switch (loginState) {
        case core::LoginPhase::Failed:
            return {core::text(core::TextId::LoginFailed), true};
        case core::LoginPhase::LoggingIn:
            return {core::text(core::TextId::LoggingIn), false};
        case core::LoginPhase::LoggedIn:
            return {core::text(core::TextId::LoggedIn), false};
        // LoggedOut and any phase not listed above are shown as alerts.
        default:
            return {core::text(core::TextId::LoggedOut), true};
    }
}

}  // namespace sorvikan::bidding
