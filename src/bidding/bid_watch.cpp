/*
 * Wires the bid event tracker to its sinks and runs the sleep guard before each tick. The
 * constructor adds the event log only when a log file is named, and notifications only when both a
 * notifier and settings are given. note writes a timestamped line to that log and hands the plain
 * line to the user's note callback. beforeBidTick takes the guard's report and, after a resume,
 * notes a summary and raises a Missed event for each missed reservation.
 */
#include "bidding/bid_watch.h"

#include "core/auc_item.h"
#include "core/velto_doc.h"

namespace sorvikan::bidding {

BidWatch::BidWatch(core::CVeltoDoc& doc, const core::Clock& clock, BidWatchServices services)
    : m_doc(doc),
      m_services(std::move(services)),
      m_events(doc),
      m_guard(doc, clock, m_services.inhibitor, m_services.passing) {
    if (!m_services.logFile.empty()) {
        m_log = std::make_unique<BidEventLog>(m_services.logFile, clock);
        m_events.addSink(m_log.get());
    }
    if (m_services.notifier && m_services.settings) {
        m_notifications =
            std::make_unique<BidNotifications>(*m_services.notifier, *m_services.settings);
        m_events.addSink(m_notifications.get());
    }
}

void BidWatch::note(const std::string& line) {
    if (m_log) m_log->write(logTimestamp(m_guard.clock()) + "  -  " + line);
    if (m_services.note) m_services.note(line);
}

void BidWatch::beforeBidTick() {
    SleepGuard::TickReport report = m_guard.tick();
    if (report.resumed) {
        note("resumed after " + std::to_string(report.gap.count()) +
             " s without ticks: login checked, " + std::to_string(report.refreshed.size()) +
             " near auctions refreshed, " + std::to_string(report.missed.size()) +
             " reservations missed");
        for (core::AucItem* item : report.missed) {
            BidEvent event;
            event.kind = BidEventKind::Missed;
            event.auctionId = item->AuctionId;
            event.title = item->Title;
            event.price = item->BidPrice;
            m_events.tell(event);
            // The log has the event's own line; the user's log hears of it too.
            if (m_services.note)
                m_services.note("missed while asleep: " + item->AuctionId + " " +
                                yenText(item->BidPrice) + " yen");
        }
    }
    // The guard's own notes go out whether or not a resume happened.
    for (const std::string& line : report.notes) note(line);
}

}  // namespace sorvikan::bidding
