/*
 * Builds what a document's jobs need to run from the command line and hands it to DocumentJobs.
 * This is one HTTP session, a site clock layered over the system clock, a date check fed by that
 * clock, and a queue dispatcher that only the calling thread drains. Job ends reach the document
 * only while waitForJobs runs the dispatcher.
 */
#include "cli/job_session.h"

#include "core/site_addresses.h"
#include "core/velto_doc.h"
#include "qtimage/qt_image_codec.h"

namespace sorvikan::cli {

JobSession::JobSession(CliContext& context, core::CVeltoDoc& doc, bool log)
    : m_session(context),
      m_clock(std::make_shared<core::SiteTimeClock>(std::make_shared<core::SystemClock>(),
                                                    std::make_unique<core::SystemClockPair>())),
      m_dateCheck(std::make_shared<tools::SiteDateCheck>(m_clock)) {
    if (log) m_log = std::make_shared<StreamActivityLog>(context.err);
    // Set before the jobs exist, so auctions the jobs add point at this site's item pages.
    doc.setPageUrlPrefix(core::itemPagePrefix(m_session.site(), 0));
    bidding::DocumentJobsServices services{
        m_session.site(),
        m_session.clientFactory(),
        m_clock,
        std::make_shared<qtimage::QtImageCodec>(),
        m_log,
        &context.settings,
        site::PreviousSignIn{m_session.session().multiLogon(), m_session.session().cookieJar()},
        m_dateCheck};
    m_jobs = std::make_unique<bidding::DocumentJobs>(doc, m_dispatcher, std::move(services));
}

JobSession::~JobSession() {
    // Jobs still running are cancelled and joined before the session they use goes away.
    m_jobs.reset();
}

bool JobSession::waitForJobs(std::chrono::milliseconds limit) {
    // Runs queued job ends here and checks the count between them. It returns runUntil's answer,
    // which is false when the limit passes with jobs still active.
    return m_dispatcher.runUntil([&] { return m_jobs->activeJobs() == 0; }, limit);
}

}  // namespace sorvikan::cli
