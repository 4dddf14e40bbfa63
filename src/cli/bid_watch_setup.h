#pragma once

// The companion's bid watch: the bid log in the user's data folder and the login manager's
// sleep inhibitor, with its notes printed as event lines.

#include <functional>
#include <memory>
#include <string>

#include "bidding/bid_watch.h"
#include "bidding/listener_fanout.h"

namespace sorvikan::cli {

class CliBidWatch {
public:
    // The printer gets the job ends first; note prints one line of the run's output.
    CliBidWatch(core::CVeltoDoc& doc, const core::Clock& clock,
                bidding::DocumentJobsListener& printer,
                std::function<void(const std::string&)> note);
    ~CliBidWatch();

    bidding::DocumentJobsListener& listener() { return m_listeners; }
    bidding::BidWatch& watch() { return *m_watch; }

private:
    std::unique_ptr<bidding::SleepInhibitor> m_inhibitor;
    std::unique_ptr<bidding::BidWatch> m_watch;
    bidding::ListenerFanout m_listeners;
};

}  // namespace sorvikan::cli
