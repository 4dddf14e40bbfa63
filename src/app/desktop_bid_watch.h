#pragma once

// The desktop program's bid watch: the bid log, desktop notifications, the tray icon with the
// next due bid, and the sleep guard, run around the main window's tick. The window keeps
// hearing every job end; the watch hears them beside it.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "bidding/bid_watch.h"
#include "bidding/listener_fanout.h"

class QSystemTrayIcon;

namespace sorvikan::core {
class Clock;
class CVeltoDoc;
class Settings;
}  // namespace sorvikan::core
namespace sorvikan::ui {
class CommandTable;
class MainWindow;
class StatusLog;
}  // namespace sorvikan::ui

namespace sorvikan::app {

struct DesktopBidWatchParts {
    // Empty: no log.
    std::filesystem::path logFile;
    // None: the desktop's notifications (the tray icon's balloon without a service).
    std::unique_ptr<bidding::Notifier> notifier;
    // None: sleep is not held off.
    std::unique_ptr<bidding::SleepInhibitor> inhibitor;
    // The processing-status window's log; may be none.
    std::shared_ptr<ui::StatusLog> statusLog;
    // The machine's clock pair, which tells a sleep from a new offset of the site's clock; may
    // be none.
    const core::ClockPair* passing = nullptr;
};

class DesktopBidWatch {
public:
    // window, doc, clock, settings and jobs must outlive the watch; jobs may be none (no network:
    // then nothing is watched but the tray's next bid).
    DesktopBidWatch(ui::MainWindow& window, core::CVeltoDoc& doc, const core::Clock& clock,
                    const core::Settings& settings, bidding::DocumentJobs* jobs,
                    DesktopBidWatchParts parts);
    ~DesktopBidWatch();
    DesktopBidWatch(const DesktopBidWatch&) = delete;
    DesktopBidWatch& operator=(const DesktopBidWatch&) = delete;

    bidding::BidWatch& watch() { return *m_watch; }
    // None where the desktop has no system tray.
    QSystemTrayIcon* tray() const { return m_tray.get(); }
    // What the tray icon's tool tip says now.
    QString toolTip() const;

    // The tray's tool tip: the next due bid's moment, amount and title.
    static QString nextBidText(const core::CVeltoDoc& doc, core::OleDate now);

private:
    void afterTick(const std::vector<bidding::BidScheduler::BidChange>& changes);
    void updateTray();

    // What the tray's text was worked out from: the document's change count, the second, and
    // the end of the auction it names (or the largest second when it names none).
    struct TrayLook {
        std::uint64_t changeCount;
        std::int64_t lookedAt;
        std::int64_t until;
    };

    ui::MainWindow& m_window;
    core::CVeltoDoc& m_doc;
    const core::Clock& m_clock;
    bidding::DocumentJobs* m_jobs;
    DesktopBidWatchParts m_parts;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<bidding::BidWatch> m_watch;
    bidding::ListenerFanout m_listeners;
    std::optional<TrayLook> m_trayLook;
};

// The bid log in the user's data folder; empty when there is none.
std::filesystem::path defaultBidLogFile();

// The help menu's entry that opens the bid log's folder (made first when missing); disabled
// without a log file. Without an opener the desktop's file manager opens it.
void installBidLogCommand(ui::CommandTable& table, std::filesystem::path logFile,
                          std::function<void(const QUrl&)> opener = {});

}  // namespace sorvikan::app
