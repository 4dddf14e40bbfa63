#pragma once

// What both front ends run beside the bid scheduler: the events of the user's bids, written to
// the bid log and raised as notifications, and the sleep guard. Forward the document's job ends
// to it, call beforeBidTick() and afterBidTick() around each BidTick.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bidding/bid_event_log.h"
#include "bidding/bid_events.h"
#include "bidding/bid_notifications.h"
#include "bidding/sleep_guard.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::bidding {

struct BidWatchServices {
    // Empty: no log is written (no data folder).
    std::filesystem::path logFile;
    // None: sleep is not held off, resumes are still handled.
    SleepInhibitor* inhibitor = nullptr;
    // None: nothing is raised. With a notifier the settings say whether to.
    Notifier* notifier = nullptr;
    const core::Settings* settings = nullptr;
    // A line for the user's own log (terminal, status window), UTF-8.
    std::function<void(const std::string&)> note;
    // The machine's clock pair: resumes are told by the time that passed. None: by the clock's
    // own gaps between ticks.
    const core::ClockPair* passing = nullptr;
};

class BidWatch : public DocumentJobsListener {
public:
    // Everything passed in must outlive the watch.
    BidWatch(core::CVeltoDoc& doc, const core::Clock& clock, BidWatchServices services);

    // The sleep guard: holds the inhibitor, and after a resume reports the missed reservations.
    void beforeBidTick();
    // Reservations set, bids started or stopped by the tick (the changes BidTick noted).
    void afterBidTick(const std::vector<BidScheduler::BidChange>& changes) {
        m_events.afterTick(changes);
    }

    BidEventTracker& events() { return m_events; }
    SleepGuard& sleepGuard() { return m_guard; }
    // None without a log file.
    BidEventLog* log() { return m_log.get(); }

    void itemInfoEnded(core::AucItem& item, bool cancelled) override {
        m_events.itemInfoEnded(item, cancelled);
    }
    void loginEnded(bool cancelled) override { m_events.loginEnded(cancelled); }
    void bidEnded(const std::string& auctionId, core::AucItem* item, bool cancelled) override {
        m_events.bidEnded(auctionId, item, cancelled);
    }

private:
    void note(const std::string& line);

    core::CVeltoDoc& m_doc;
    BidWatchServices m_services;
    BidEventTracker m_events;
    std::unique_ptr<BidEventLog> m_log;
    std::unique_ptr<BidNotifications> m_notifications;
    SleepGuard m_guard;
};

}  // namespace sorvikan::bidding
