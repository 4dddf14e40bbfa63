/*
 * Runs the desktop side of bid watching. A BidWatch built from the given parts is driven by the
 * main window's bid tick hooks. It hears job ends through a fanout that keeps the window as a
 * listener too. After each tick the tray's tool tip shows the next due reservation, with the
 * lookup cached by document change count and second, so the list is walked only when the answer
 * could differ. The destructor unhooks the window and hands the job listener back to it.
 */
#include "app/desktop_bid_watch.h"

#include <QAction>
#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <limits>

#include "app/app_icon.h"
#include "app/desktop_notifier.h"
#include "bidding/bid_event_log.h"
#include "bidding/bid_rules.h"
#include "core/auc_item.h"
#include "core/text_table.h"
#include "core/user_paths.h"
#include "core/velto_doc.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/main_window.h"
#include "ui/panels/status_log.h"
#include "ui/qt_text.h"

namespace sorvikan::app {

std::filesystem::path defaultBidLogFile() {
    const core::UserPaths paths = core::findUserPaths(core::UserEnvironment::ofProcess());
    // An empty data folder gives an empty path, which installBidLogCommand takes as "no log" and
    // disables its command.
    return paths.dataFolder.empty() ? std::filesystem::path()
                                    : paths.dataFolder / bidding::BidEventLog::kFileName;
}

namespace {

QString trayText(const core::AucItem* next) {
    if (!next) return ui::fromEngine(core::text(core::TextId::TrayNoBid));
    const auto opens = bidding::windowOpens(*next).toTm();
    // tm_mon counts from zero, hence the added 1. For example, 7 March 09:05:00 becomes "03/07
    // 09:05:00", 14 characters, which fits in 32. The moment stays empty when the opening has no
    // calendar form.
    char moment[32] = "";
    if (opens)
        std::snprintf(moment, sizeof moment, "%02d/%02d %02d:%02d:%02d", opens->tm_mon + 1,
                      opens->tm_mday, opens->tm_hour, opens->tm_min, opens->tm_sec);
    return ui::fromEngine(core::textf(core::TextId::TrayNextBid, moment,
                                      bidding::yenText(next->BidPrice).c_str(),
                                      next->Title.c_str()));
}

}  // namespace

QString DesktopBidWatch::nextBidText(const core::CVeltoDoc& doc, core::OleDate now) {
    return trayText(bidding::nextDueReservation(doc, now));
}

DesktopBidWatch::DesktopBidWatch(ui::MainWindow& window, core::CVeltoDoc& doc,
                                 const core::Clock& clock, const core::Settings& settings,
                                 bidding::DocumentJobs* jobs, DesktopBidWatchParts parts)
    : m_window(window), m_doc(doc), m_clock(clock), m_jobs(jobs), m_parts(std::move(parts)) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = std::make_unique<QSystemTrayIcon>(applicationIcon());
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        m_tray->show();
    }
    // Without a given notifier, a DesktopNotifier falls back on the tray, which is null where the
    // desktop has no system tray.
    if (!m_parts.notifier) m_parts.notifier = std::make_unique<DesktopNotifier>(m_tray.get());

    bidding::BidWatchServices services;
    services.logFile = m_parts.logFile;
    services.inhibitor = m_parts.inhibitor.get();
    services.notifier = m_parts.notifier.get();
    services.settings = &settings;
    services.passing = m_parts.passing;
    if (m_parts.statusLog) {
        // Held weakly: once the status log is gone, lines are dropped rather than keeping the log
        // alive.
        std::weak_ptr<ui::StatusLog> log = m_parts.statusLog;
        services.note = [log](const std::string& line) {
            if (auto l = log.lock()) l->append(line);
        };
    }
    m_watch = std::make_unique<bidding::BidWatch>(doc, clock, std::move(services));

    // With jobs, the fanout passes each job end to both the window and the watch, and the watch
    // also acts before each tick. Without jobs, only the tray is refreshed after ticks.
    if (m_jobs) {
        m_listeners.add(&window);
        m_listeners.add(m_watch.get());
        m_jobs->setListener(&m_listeners);
        window.setBidTickHooks([this] { m_watch->beforeBidTick(); },
                               [this](const auto& changes) { afterTick(changes); });
    } else {
        window.setBidTickHooks({}, [this](const auto& changes) { afterTick(changes); });
    }
    // Fills the tray's tip at once instead of waiting for the first tick.
    afterTick({});
}

DesktopBidWatch::~DesktopBidWatch() {
    // The hooks capture this, so they are cleared first. The job listener goes back to the window
    // because m_listeners dies with this object.
    m_window.setBidTickHooks({}, {});
    if (m_jobs) m_jobs->setListener(&m_window);
}

QString DesktopBidWatch::toolTip() const {
    return m_tray ? m_tray->toolTip() : nextBidText(m_doc, m_clock.nowLocal());
}

void DesktopBidWatch::afterTick(const std::vector<bidding::BidScheduler::BidChange>& changes) {
    if (m_jobs) m_watch->afterBidTick(changes);
    if (m_tray) updateTray();
}

void DesktopBidWatch::updateTray() {
    const core::OleDate now = m_clock.nowLocal();
    // When wholeSeconds gives none, the cache is neither checked nor stored, and the list is
    // walked on every tick.
    const auto at = bidding::wholeSeconds(now);
    // The next bid stays the same until the list is edited (statuses set by ticks and job ends
    // included) or the clock passes the end of the auction it names: until then the list is
    // not walked again.
    if (at && m_trayLook && m_trayLook->changeCount == m_doc.changeCount() &&
        *at >= m_trayLook->lookedAt && *at <= m_trayLook->until)
        return;
    const core::AucItem* next = bidding::nextDueReservation(m_doc, now);
    if (at) {
        const auto end = next ? bidding::wholeSeconds(next->EndTime) : std::nullopt;
        // For example, looked at second 1000 with the next auction ending at 1600: ticks from 1000
        // to 1600 with an unchanged count reuse the text. Second 1601, an earlier clock or any
        // edit walks the list again. With no next bid only an edit or an earlier clock does.
        m_trayLook = TrayLook{m_doc.changeCount(), *at,
                              end.value_or(std::numeric_limits<std::int64_t>::max())};
    }
    // The tray tells its desktop of every new tool tip: only a changed text is sent.
    const QString tip = trayText(next);
    // m_tray is non-null here: afterTick calls updateTray only when a tray exists.
    if (tip != m_tray->toolTip()) m_tray->setToolTip(tip);
}

void installBidLogCommand(ui::CommandTable& table, std::filesystem::path logFile,
                          std::function<void(const QUrl&)> opener) {
    if (!opener) opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Decided once at install, so the action's enabled state does not follow later changes to the
    // log file.
    const bool available = !logFile.empty();
    table.setHandler(
        ui::cmd::OpenBidLogFolder,
        [folder = logFile.parent_path(), available, opener] {
            if (!available) return;
            std::error_code ec;
            // A failure to create the folder is ignored; the opener is still called with the
            // folder's address.
            std::filesystem::create_directories(folder, ec);
            opener(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        },
        [available](QAction& action) { action.setEnabled(available); });
}

}  // namespace sorvikan::app
