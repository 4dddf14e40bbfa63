/*
 * Builds the command line's bid watch around a login-manager inhibitor, with its answers delivered
 * through the dispatcher, and a bid log in the user's data folder when one is found. While the
 * object lives, the jobs report to a fan-out that calls the printer and then the watch, and the
 * destructor points the jobs back at the printer alone.
 */
#include "cli/bid_watch_setup.h"

#include "core/user_paths.h"
#include "dbus/login1_inhibitor.h"

namespace sorvikan::cli {

CliBidWatch::CliBidWatch(core::CVeltoDoc& doc, const core::Clock& clock,
                         bidding::DocumentJobs& jobs, net::Dispatcher& dispatcher,
                         bidding::DocumentJobsListener& printer,
                         std::function<void(const std::string&)> note,
                         const core::ClockPair* passing)
    : m_jobs(jobs),
      m_printer(printer),
      m_inhibitor(std::make_unique<dbus::Login1Inhibitor>("sorvikan-cli", dispatcher)) {
    bidding::BidWatchServices services;
    const core::UserPaths paths = core::findUserPaths(core::UserEnvironment::ofProcess());
    // Without a data folder the log file stays unset.
    if (!paths.dataFolder.empty())
        services.logFile = paths.dataFolder / bidding::BidEventLog::kFileName;
    services.inhibitor = m_inhibitor.get();
    services.note = std::move(note);
    services.passing = passing;
    m_watch = std::make_unique<bidding::BidWatch>(doc, clock, std::move(services));
    // The printer is added first, so its lines come before the watch reacts to the same job end.
    m_listeners.add(&printer);
    m_listeners.add(m_watch.get());
    m_jobs.setListener(&m_listeners);
}

CliBidWatch::~CliBidWatch() {
    // Runs before the members are destroyed, so the jobs never call into a gone fan-out or watch.
    m_jobs.setListener(&m_printer);
}

}  // namespace sorvikan::cli
