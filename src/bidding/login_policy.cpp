#include "bidding/login_policy.h"

#include <optional>

#include "bidding/bid_rules.h"
#include "core/clock.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/comm_scheduler.h"
#include "net/worker_job.h"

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

bool fromYear2000(core::OleDate date) {
    const auto tm = date.toTm();
    return tm && tm->tm_year + 1900 >= 2000;
}

}  // namespace

LoginPolicy::LoginPolicy(core::CVeltoDoc& doc, const core::Clock& clock, BidJobs& jobs,
                         const JobSetup& setup)
    : m_doc(doc), m_clock(clock), m_jobs(jobs), m_setup(setup) {}

bool LoginPolicy::EnsureLogin(bool force) {
    if (m_doc.userId().empty() || m_doc.password().empty()) {
        m_doc.setLoginState(m_doc.loginState(), std::string(core::text(kNoAccount)));
        return false;
    }
    if (!force) {
        // A login time ahead of the clock (the clock was set back since) counts as long ago:
        // waiting for the clock to catch up could keep every bid from being placed.
        const auto elapsed = elapsedSeconds(m_doc.loginTime(), m_clock.nowLocal());
        const bool recent = elapsed && *elapsed >= 0;
        switch (m_doc.loginState()) {
            case core::LoginPhase::Failed:
                if (recent && *elapsed < kRetryPauseSeconds) return false;
                break;
            case core::LoginPhase::LoggingIn:
                return false;
            case core::LoginPhase::LoggedIn:
                if (recent && *elapsed < kValiditySeconds && fromYear2000(m_doc.loginTime()))
                    return true;
                break;
            default:
                break;
        }
    }
    m_doc.setLoginState(core::LoginPhase::LoggingIn, std::string());
    m_jobs.submit(std::make_unique<site::LoginJob>(m_setup.connection(m_doc.userId()), m_setup.site,
                                                   m_doc.password(), m_setup.previousSignIn));
    return false;
}

void LoginPolicy::onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    if (job.userKey() != m_doc.userId()) return;
    if (job.IsCancelled()) {
        if (scheduler.isWaiting(job.kind(), job.key())) return;
        m_doc.setLoginState(core::LoginPhase::Failed, std::nullopt, m_clock.nowLocal());
    } else if (job.failed()) {
        m_doc.setLoginState(core::LoginPhase::Failed, job.errorMessage(), m_clock.nowLocal());
    } else {
        m_doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, m_clock.nowLocal());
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
        default:
            return {core::text(core::TextId::LoggedOut), true};
    }
}

}  // namespace sorvikan::bidding
