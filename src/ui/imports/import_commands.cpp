/*
 * Wires the search and import commands into the command table and runs each one as a modal
 * sequence on the main window. Each handler reads the current selection and shows a progress
 * window that disables the main window for the length of its scope. Inside that scope it runs a
 * tools call that does the search or the site work. Only after the scope closes does it touch the
 * document or show a result. openImportWizard is the shared tail for listing imports: it takes the
 * wizard's choice out before the wizard is destroyed, builds the TakeInImport under a wait cursor,
 * and then follows a filtered import to its end with waitForTakeIn.
 */
#include "ui/imports/import_commands.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <chrono>
#include <set>

#include "core/site_addresses.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "tools/auction_batch.h"
#include "tools/document_search.h"
#include "tools/take_in_import.h"
#include "tools/watch_list_import.h"
#include "ui/app_context.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/imports/dlg_search_inside.h"
#include "ui/imports/dlg_take_in_wizard.h"
#include "ui/imports/search_progress_window.h"
#include "ui/imports/take_in_progress_window.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// Every auction row, without the head and tail marker rows.
void selectAllAuctionRows(MainWindow& window) {
    AuctionListModel& model = window.model();
    const int rows = model.rowCount();
    // With fewer than three rows there are only marker rows, so there is nothing to select.
    if (rows < 3) return;
    // The selection spans rows 1 to rows-2 across every column; with 5 rows, that is rows 1, 2 and
    // 3.
    const QItemSelection all(model.index(1, 0), model.index(rows - 2, model.columnCount() - 1));
    window.listView().selectionModel()->select(
        all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Restores the cursor on every way out of the scope, early returns included. Copying is deleted so
// that each set is matched by exactly one restore.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void searchInside(MainWindow& window, AppContext& context) {
    // A single selected row is no choice: the whole list is searched.
    if (window.selectedAuctions().size() <= 1) selectAllAuctionRows(window);
    DlgSearchInside dialog(context.settings, &window);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    WaitCursor wait;
    // The selection is read after the dialog closes, so the search works on the rows as they stand
    // at that point.
    const std::vector<core::AucItem*> items = window.selectedAuctions();
    if (items.empty()) return;
    {
        SearchProgressWindow progress(&window, &context.settings);
        tools::searchAuctions(context.doc, items, dialog.filter(), &progress);
    }
    for (core::AucItem* item : items) context.doc.redrawItem(*item);
}

// The tool jobs go out on the program's session, so they carry the cookies of its login.
net::ConnectionInfo connection(const AppContext& context) {
    return net::ConnectionInfo{context.clients, context.doc.userId(), nullptr};
}

// "出品商品を全て取り込む": the listing of every seller of the selected auctions, each seller
// once, in the order the selection first names them.
void importSellers(MainWindow& window, AppContext& context) {
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    if (selected.empty()) {
        MessageBox::inform(&window, uiText(core::TextId::SelectSellerToImport));
        return;
    }
    std::vector<std::string> addresses;
    std::set<std::string> seen;
    for (const core::AucItem* item : selected) {
        const std::string& seller = item->SellerId.key();
        // Empty ids are skipped, and insert reports false for a repeat. For example, the sellers
        // A, B, A give two addresses: A, then B.
        if (seller.empty() || !seen.insert(seller).second) continue;
        addresses.push_back(core::sellerListingUrl(context.site, seller));
    }
    // If no item named a seller, addresses is empty and the wizard returns without opening.
    openImportWizard(window, context, std::move(addresses));
}

void importWatchList(MainWindow& window, AppContext& context) {
    // Declared outside the progress scope so that the reading outlives the window.
    tools::WatchListReading reading;
    {
        ProgressWindow progress(&window, context.settings);
        progress.open();
        reading = tools::readWatchList(connection(context), context.site, &progress);
    }
    // Only Found goes on to the import. Failed and Empty show the reading's own message, and
    // Cancelled is silent.
    switch (reading.result) {
        case tools::WatchListReading::Result::Cancelled:
            return;
        case tools::WatchListReading::Result::Failed:
        case tools::WatchListReading::Result::Empty:
            MessageBox::inform(&window, fromEngine(reading.message));
            return;
        case tools::WatchListReading::Result::Found:
            break;
    }
    WaitCursor wait;
    tools::importWatchList(context.doc, reading);
}

// The registration jobs do not sign in themselves: a login the document starts now is waited
// for under the window before they go out. False when the user cancelled meanwhile.
bool waitForLogin(AppContext& context, ProgressWindow& progress) {
    context.doc.EnsureLogin(false);
    core::CVeltoDoc& doc = context.doc;
    // No limit of its own: the login job ends by its own time-outs.
    progress.waitUntil([&doc] { return doc.loginState() != core::LoginPhase::LoggingIn; },
                       std::chrono::hours(24));
    return !progress.isCancelled();
}

void registerWatchList(MainWindow& window, AppContext& context) {
    std::vector<const core::AucItem*> items;
    // Copies the selection into const pointers for the registration job.
    for (const core::AucItem* item : window.selectedAuctions()) items.push_back(item);
    if (items.empty()) {
        // The command is normally disabled with no selection (see anySelected below); this beep
        // covers a call that arrives anyway.
        QApplication::beep();
        return;
    }
    // Declared outside the progress scope so the result dialog can read the report after the main
    // window is enabled again.
    bidding::BatchReport report;
    {
        ProgressWindow progress(&window, context.settings);
        progress.open();
        // Cancelling during the login wait ends the command with no job run and no result shown.
        if (!waitForLogin(context, progress)) return;
        tools::BatchReportResults results(report);
        tools::runWatchListRegistration(tools::batchSubjects(items), connection(context),
                                        context.site, progress, results);
    }
    DlgHtmlResult result(report.text(), context.settings, context.tempFolder, &window);
    DialogRunner::exec(result);
}

}  // namespace

void openImportWizard(MainWindow& window, AppContext& context,
                      std::vector<std::string> listingAddresses) {
    if (listingAddresses.empty()) return;
    // Declared outside the wizard's scope so that the choice survives the wizard's destruction at
    // the closing brace.
    TakeInChoice choice;
    {
        DlgTakeInWizard wizard(connection(context), context.site, std::move(listingAddresses),
                               context.doc.blacklist(), context.settings, &window);
        // Any result other than Finish, such as cancel or close, imports nothing.
        if (DialogRunner::exec(wizard) != WizardDialog::kFinishResult) return;
        choice = wizard.choice();
    }
    std::unique_ptr<tools::TakeInImport> import;
    {
        WaitCursor wait;
        import = std::make_unique<tools::TakeInImport>(context.doc, choice.entries,
                                                       std::move(choice.filter));
    }
    // Returns at once when the import is not filtering; otherwise it waits under a progress
    // window.
    waitForTakeIn(window, context.doc, context.settings, *import);
}

void installImportCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    // Only the watch-list registration gets this enabler, so the other three commands stay enabled
    // whatever the selection.
    const auto anySelected = [&window](QAction& a) {
        a.setEnabled(!window.selectedAuctions().empty());
    };
    table.setHandler(cmd::Search, [&window, &context] { searchInside(window, context); });
    table.setHandler(cmd::ImportSeller, [&window, &context] { importSellers(window, context); });
    table.setHandler(cmd::WatchImport, [&window, &context] { importWatchList(window, context); });
    table.setHandler(
        cmd::WatchRegister, [&window, &context] { registerWatchList(window, context); },
        anySelected);
}

}  // namespace sorvikan::ui
