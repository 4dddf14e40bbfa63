/*
 * Wires the main window's information commands to their actions. These are bid history and bidder
 * analysis for the selected auctions, version check, about, help, a combined page, seller pages,
 * clock synchronisation and the debug traffic log. InfoCommands holds the window, the application
 * context and a set of ports for opening URLs and for reading and setting the clock, so the
 * desktop versions can be swapped for others. Network work runs under a ProgressWindow that is
 * destroyed before any result is shown. The command object is parented to the window and lives as
 * long as it.
 */
#include "ui/info/info_commands.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QTableView>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/settings.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/traffic_dump.h"
#include "tools/bid_history_run.h"
#include "tools/clock_sync.h"
#include "tools/combined_page.h"
#include "tools/version_check.h"
#include "ui/app_context.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/info/dlg_bid_hist_detail.h"
#include "ui/info/dlg_check_whooper.h"
#include "ui/info/version_dialogs.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// Engine text becomes a URL through fromEngine and is parsed in tolerant mode.
QUrl engineUrl(const std::string& cp932) {
    return QUrl(fromEngine(cp932), QUrl::TolerantMode);
}

class InfoCommands : public QObject {
public:
    InfoCommands(MainWindow& window, AppContext& context, InfoPorts ports)
        : QObject(&window),
          m_window(window),
          m_context(context),
          m_ports(std::move(ports)),
          m_debugLog(context.settings.getInt("Option", "DebugLogFile", 0) != 0) {}

    void install(CommandTable& table) {
        using namespace cmd;
        // Enabler shared by the two history commands, which need at least one selected auction.
        const auto anySelected = [this](QAction& a) {
            a.setEnabled(!m_window.selectedAuctions().empty());
        };
        table.setHandler(
            BidHistory, [this] { bidHistories(false); }, anySelected);
        table.setHandler(
            BidderAnalysis, [this] { bidHistories(true); }, anySelected);
        table.setHandler(VersionCheck, [this] { checkVersion(); });
        table.setHandler(About, [this] { about(); });
        table.setHandler(Help, [this] { m_ports.openUrl(homePage(), false); });
        table.setHandler(CompositePage, [this] { compositePage(); });
        table.setHandler(OpenSellerRating, [this] { openSellerPage(&core::sellerRatingUrl); });
        table.setHandler(OpenSellerListing, [this] { openSellerPage(&core::sellerListingUrl); });
        table.setHandler(SyncClock, [this] { syncClock(); });
        // The action must be checkable before its updater can set the checked state.
        table.action(DebugLog)->setCheckable(true);
        table.setHandler(
            DebugLog, [this] { toggleDebugLog(); },
            [this](QAction& a) { a.setChecked(m_debugLog); });
        // Brings the traffic dump in line with the stored setting at start.
        if (m_context.trafficDump) m_context.trafficDump->setEnabled(m_debugLog);
    }

private:
    net::ConnectionInfo connection() const {
        return {m_context.clients, m_context.doc.userId(), nullptr};
    }
    QUrl homePage() const { return engineUrl(core::productHomeUrl(m_context.site)); }
    std::function<void(const QUrl&)> opener() {
        return [this](const QUrl& url) { m_ports.openUrl(url, false); };
    }

    void bidHistories(bool analyse) {
        const std::vector<core::AucItem*> selected = m_window.selectedAuctions();
        if (selected.empty()) {
            // With nothing selected, the command beeps and sends no request.
            QApplication::beep();
            return;
        }
        const std::vector<const core::AucItem*> items(selected.begin(), selected.end());
        tools::BidHistoryRun run;
        {
            ProgressWindow progress(&m_window, m_context.settings);
            progress.open();
            run = tools::runBidHistories(items, connection(), m_context.site, progress,
                                         m_context.clock);
        }
        // The user stopped the batch: nothing more is wanted.
        if (run.outcome == net::RunOutcome::Stopped) return;
        if (!run.failures.empty()) {
            // A history cut short by a failed page would otherwise pass for the whole log.
            QString text = uiText(core::TextId::SomeHistoriesMissing);
            // Each failure adds one line holding the auction id and its error.
            for (const auto& failure : run.failures)
                text += QStringLiteral("\n") + fromEngine(failure.auctionId) +
                        QStringLiteral("：") + fromEngine(failure.error);
            MessageBox::warn(&m_window, text);
        }
        // When no history was fetched, the warning, if any, is all the user sees.
        if (run.histories.empty()) return;
        if (analyse) {
            DlgCheckWhooper dialog(run.histories, m_context.settings, &m_window);
            DialogRunner::exec(dialog);
        } else {
            // The detail dialog takes the histories by move, while the analysis above only reads
            // them.
            DlgBidHistDetail dialog(std::move(run.histories), m_context.settings, &m_window);
            DialogRunner::exec(dialog);
        }
    }

    void checkVersion() {
        tools::VersionCheck check;
        {
            ProgressWindow progress(&m_window, m_context.settings);
            progress.open();
            check = tools::checkVersion(connection(), m_context.site, &progress);
        }
        // A stopped or failed check shows nothing more here.
        if (check.outcome == net::RunOutcome::Stopped || check.failed) return;
        DlgCheckLatestVersion dialog(check.verdict, homePage(), opener(), &m_window);
        DialogRunner::exec(dialog);
    }

    void about() {
        const QString title = QStringLiteral("!!クォルバ!!ソルビカン Version ") +
                              fromEngine(tools::runningVersionText());
        DlgAbout dialog(title, homePage(), opener(), &m_window);
        DialogRunner::exec(dialog);
    }

    void compositePage() {
        const std::vector<core::AucItem*> selected = m_window.selectedAuctions();
        const std::vector<const core::AucItem*> items(selected.begin(), selected.end());
        const tools::CombinedPageFile file =
            tools::writeCombinedPage(m_context.tempFolder, m_pageCounter, items, m_context.site);
        if (!file.path) {
            // When no file was written, an empty selection gets an information box, and any other
            // failure a plain box with only OK.
            if (items.empty())
                MessageBox::inform(&m_window, fromEngine(file.message));
            else
                MessageBox::ask(&m_window, fromEngine(file.message), QMessageBox::Ok,
                                QMessageBox::Ok, QMessageBox::NoIcon);
            return;
        }
        m_ports.openUrl(QUrl::fromLocalFile(QString::fromStdString(file.path->string())), true);
    }

    void openSellerPage(std::string (*address)(const core::SiteConfig&, std::string_view)) {
        const std::vector<core::AucItem*> selected = m_window.selectedAuctions();
        // Exactly one auction must be selected, so the seller is unambiguous.
        if (selected.size() != 1) {
            MessageBox::ask(&m_window,
                            QStringLiteral("対象となる出品者の商品をひとつだけ選んでください。"),
                            QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon);
            return;
        }
        const std::string& seller = selected.front()->SellerId.key();
        // An item without a seller id is skipped silently.
        if (seller.empty()) return;
        const std::string url = address(m_context.site, seller);
        // The seller ID comes from a page or the list file: it may fill the query, never pick
        // another scheme or host.
        if (!MainWindow::isOpenableAddress(url)) return;
        m_ports.openUrl(engineUrl(url), true);
    }

    void syncClock() {
        // The sync runs synchronously on the GUI thread, and the wait cursor is restored before
        // any message box.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<tools::TimePageSource> page = m_ports.timePage();
        const tools::ClockReading reading =
            tools::synchroniseClock(*page, *m_ports.settableClock, *m_ports.zone);
        QApplication::restoreOverrideCursor();
        if (!reading.clockSet) {
            MessageBox::ask(&m_window, fromEngine(reading.message), QMessageBox::Ok,
                            QMessageBox::Ok, QMessageBox::NoIcon);
            return;
        }
        // Other parts learn the new clock offset through this callback, when one is set.
        if (m_context.machineClockSet) m_context.machineClockSet(reading.offset());
        // The time left of every row moved with the clock.
        m_window.model().refreshTimeLeft();
        m_window.listView().viewport()->update();
    }

    void toggleDebugLog() {
        m_debugLog = !m_debugLog;
        // Stored as 1 or 0, the same form that is read back at construction.
        m_context.settings.setInt("Option", "DebugLogFile", m_debugLog ? 1 : 0);
        if (m_context.trafficDump) m_context.trafficDump->setEnabled(m_debugLog);
        // The warning appears only when the log is switched on.
        if (m_debugLog)
            MessageBox::inform(
                &m_window,
                QStringLiteral(
                    "この機能を有効にすると、通信データがファイルに保存されるようになります。\n\n"
                    "プログラムフォルダにファイルを書き込むため、管理者権限が必要です。\n"
                    "大量のファイルが生成される可能性があるため、適宜削除するようにしてください"
                    "。"));
    }

    MainWindow& m_window;
    AppContext& m_context;
    InfoPorts m_ports;
    bool m_debugLog;
    unsigned m_pageCounter = 0;
};

}  // namespace

InfoPorts desktopInfoPorts(const AppContext& context) {
    InfoPorts ports;
    // The desktop opener ignores the bool argument.
    ports.openUrl = [](const QUrl& url, bool) { QDesktopServices::openUrl(url); };
    ports.settableClock = std::make_shared<core::SystemClock>();
    // The site is captured by copy, so each time page uses the site as it was when the ports were
    // made.
    ports.timePage = [site = context.site] { return std::make_unique<tools::HttpTimePage>(site); };
    ports.zone = std::make_shared<tools::SystemZoneBias>();
    return ports;
}

void installInfoCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    // Uses the desktop ports; the other overload accepts any ports.
    installInfoCommands(table, window, context, desktopInfoPorts(context));
}

void installInfoCommands(CommandTable& table, MainWindow& window, AppContext& context,
                         InfoPorts ports) {
    // The commands live as long as the window that holds their actions.
    auto* commands = new InfoCommands(window, context, std::move(ports));
    commands->install(table);
}

}  // namespace sorvikan::ui
