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
    if (m_doc.UserId.empty() || m_doc.Password.empty()) {
        m_doc.LoginMessage = std::string(core::text(kNoAccount));
        return false;
    }
    if (!force) {
        // A login time ahead of the clock (the clock was set back since) counts as long ago:
        // waiting for the clock to catch up could keep every bid from being placed.
        const auto elapsed = elapsedSeconds(m_doc.LoginTime, m_clock.nowLocal());
        const bool recent = elapsed && *elapsed >= 0;
        switch (m_doc.LoginState) {
            case core::LoginPhase::Failed:
                if (recent && *elapsed < kRetryPauseSeconds) return false;
                break;
            case core::LoginPhase::LoggingIn:
                return false;
            case core::LoginPhase::LoggedIn:
                if (recent && *elapsed < kValiditySeconds && fromYear2000(m_doc.LoginTime))
                    return true;
                break;
            default:
                break;
        }
    }
    m_doc.LoginState = core::LoginPhase::LoggingIn;
    m_doc.LoginMessage.clear();
    m_jobs.loginStateChanged();
    m_jobs.submit(std::make_unique<site::LoginJob>(m_setup.connection(m_doc.UserId), m_setup.site,
                                                   m_doc.Password, m_setup.previousSignIn));
    return false;
}

void LoginPolicy::onLoginEnded(const net::WorkerJob& job, const net::CommScheduler& scheduler) {
    if (job.userKey() != m_doc.UserId) return;
    if (job.IsCancelled()) {
        if (scheduler.isWaiting(job.kind(), job.key())) return;
        m_doc.LoginState = core::LoginPhase::Failed;
    } else if (job.failed()) {
        m_doc.LoginState = core::LoginPhase::Failed;
        m_doc.LoginMessage = job.errorMessage();
    } else {
        m_doc.LoginState = core::LoginPhase::LoggedIn;
    }
    m_doc.LoginTime = m_clock.nowLocal();
    m_jobs.loginStateChanged();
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
