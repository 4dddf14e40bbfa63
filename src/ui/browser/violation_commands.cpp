/*
 * Installs the guideline-report and piracy-report commands. Each command needs a non-empty
 * selection and returns silently when its dialog is cancelled. The guideline command takes the
 * checked IDs and reason from DlgViolationReportForm. It then drives a browser through
 * runGuidelineReport with the account's user id and password, and warns only when the run stopped.
 * The piracy command takes the checked auctions from DlgViolationSingle and waits up to 60 seconds
 * for a login in progress under a progress window. It then sends the reports into a BatchReport,
 * keeps the result as the last report and shows it in DlgHtmlResult.
 */
#include "ui/browser/violation_commands.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <chrono>

#include "bidding/batch_report.h"
#include "core/velto_doc.h"
#include "tools/auction_batch.h"
#include "tools/guideline_report.h"
#include "ui/app_context.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/browser/violation_dialogs.h"
#include "ui/browser/web_browser_driver.h"
#include "ui/browser/web_settings.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// The last piracy result lives in a function-local static. It is empty until the first piracy run,
// and each run replaces it.
QString& lastReport() {
    static QString report;
    return report;
}

std::vector<std::string> auctionIds(const std::vector<core::AucItem*>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const core::AucItem* item : items) ids.push_back(item->AuctionId);
    return ids;
}

void runGuidelineCommand(MainWindow& window, AppContext& context) {
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    if (selected.empty()) {
        MessageBox::inform(&window, uiText(core::TextId::SelectAuctions));
        return;
    }
    std::vector<std::string> ids;
    std::string reason;
    {
        DlgViolationReportForm dialog(&window, context.settings, selected);
        if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
        ids = auctionIds(dialog.chosen());
        reason = dialog.reason();
    }
    prepareWebEngine(context.site);
    WebBrowserDriver driver;
    EventPumpingClock clock;
    const tools::GuidelineReportOutcome outcome = tools::runGuidelineReport(
        driver, clock, context.site, context.doc.userId(), context.doc.password(), ids, reason);
    // A run that did not stop shows nothing. The browser windows are left for the user to check
    // and send.
    if (outcome.stopped) MessageBox::warn(&window, fromEngine(outcome.error));
}

void runPiracyCommand(MainWindow& window, AppContext& context) {
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    if (selected.empty()) {
        MessageBox::inform(&window, uiText(core::TextId::SelectAuctions));
        return;
    }
    std::vector<const core::AucItem*> chosen;
    {
        DlgViolationSingle dialog(&window, context.settings, selected);
        if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
        for (const core::AucItem* item : dialog.chosen()) chosen.push_back(item);
    }
    core::CVeltoDoc& doc = context.doc;
    bidding::BatchReport report;
    {
        ProgressWindow progress(&window, context.settings);
        progress.setWindowTitle(QStringLiteral("海賊版違反申告"));
        progress.open();
        // The reports go out with the account's session: a login under way ends first (its
        // outcome does not matter here, the site answers each report for itself).
        doc.EnsureLogin(false);
        progress.waitUntil([&doc] { return doc.loginState() != core::LoginPhase::LoggingIn; },
                           std::chrono::seconds(60));
        // The connection carries the shared clients, the account's user id, and null for its third
        // member.
        const net::ConnectionInfo connection{context.clients, doc.userId(), nullptr};
        tools::BatchReportResults results(report);
        tools::runPirateReports(tools::batchSubjects(chosen), connection, context.site, progress,
                                results);
        // close is called while the progress window is still open and before report.text() is read
        // below.
        results.close();
    }
    // The stored copy is converted for lastPiracyReport, while DlgHtmlResult receives the engine
    // text itself.
    lastReport() = fromEngine(report.text());
    DlgHtmlResult result(report.text(), context.settings, context.tempFolder, &window);
    DialogRunner::exec(result);
}

}  // namespace

QString lastPiracyReport() {
    return lastReport();
}

void installViolationCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    // The handlers hold window and context by reference, so both must outlive the command table's
    // handlers.
    table.setHandler(cmd::ViolationForm,
                     [&window, &context] { runGuidelineCommand(window, context); });
    table.setHandler(cmd::PiracyReport, [&window, &context] { runPiracyCommand(window, context); });
}

}  // namespace sorvikan::ui
