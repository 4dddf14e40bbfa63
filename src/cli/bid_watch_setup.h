#pragma once

// The companion's bid watch: the bid log in the user's data folder and the login manager's
// sleep inhibitor, with its notes printed as event lines.

#include <functional>
#include <memory>
#include <string>

#include "bidding/bid_watch.h"
#include "bidding/listener_fanout.h"

namespace sorvikan::net {
class Dispatcher;
}

namespace sorvikan::cli {

class CliBidWatch {
public:
    // Takes the jobs' job ends while it lives, the printer first, and hands them back to the
    // printer when it goes; note prints one line of the run's output. The inhibitor's answers
    // come through the dispatcher, which must outlive the watch.
    CliBidWatch(core::CVeltoDoc& doc, const core::Clock& clock, bidding::DocumentJobs& jobs,
                net::Dispatcher& dispatcher, bidding::DocumentJobsListener& printer,
                std::function<void(const std::string&)> note,
                const core::ClockPair* passing = nullptr);
    ~CliBidWatch();

    bidding::BidWatch& watch() { return *m_watch; }

private:
    bidding::DocumentJobs& m_jobs;
    bidding::DocumentJobsListener& m_printer;
    std::unique_ptr<bidding::SleepInhibitor> m_inhibitor;
    std::unique_ptr<bidding::BidWatch> m_watch;
    bidding::ListenerFanout m_listeners;
};

}  // namespace sorvikan::cli
