/*
 * Wires every main-window command to the part that carries it out. The list file commands are made
 * first and become the window's close guard, answering with mayDiscard. Each part then installs
 * its commands into the window's command table. Paste, drag and drop, the panels and the detail
 * pane are each given an opener that calls ui::openImportWizard with the same window and context.
 */
#include "app/command_setup.h"

#include "app/desktop_bid_watch.h"
#include "ui/app_context.h"
#include "ui/bidding/bid_commands.h"
#include "ui/browser/browser_commands.h"
#include "ui/browser/browser_pane.h"
#include "ui/browser/side_browser.h"
#include "ui/command_table.h"
#include "ui/dialogs/dialog_commands.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/dnd/paste_add.h"
#include "ui/gestures/gesture_commands.h"
#include "ui/imports/import_commands.h"
#include "ui/info/info_commands.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"
#include "ui/panels/panel_commands.h"

namespace sorvikan::app {

ui::ListFileCommands& installCommands(ui::MainWindow& window, ui::AppContext& context,
                                      std::shared_ptr<ui::StatusLog> statusLog) {
    // Made with new and handed back by reference, so the caller reaches the same object the close
    // guard uses.
    auto* files = new ui::ListFileCommands(window.commands(), window, context);
    window.setCloseGuard([files] { return files->mayDiscard(); });
    // First: the browser engine takes its start-up switches from the first browser made.
    ui::installBrowserCommands(window.commands(), window, context);
    ui::installSideBrowser(window, context, context.screenshotMode);
    ui::installBidCommands(window.commands(), window, context);
    ui::installInfoCommands(window.commands(), window, context);
    ui::installDialogCommands(window.commands(), window, context);
    ui::installGestureCommands(window.commands(), window, context);
    ui::installImportCommands(window.commands(), window, context);
    ui::installListDragDrop(window, context);
    auto* paste = new ui::PasteAdd(window, context);
    // The openers capture window and context by reference, so both must outlive every part given
    // an opener here.
    paste->setImportWizardOpener([&window, &context](const std::vector<std::string>& pages) {
        ui::openImportWizard(window, context, pages);
    });
    installBidLogCommand(window.commands(), defaultBidLogFile());
    // Listing and search pages dropped on the list go to the import wizard.
    if (ui::ListDragDrop* drops = ui::ListDragDrop::of(window)) {
        drops->setImportWizardOpener([&window, &context](const std::string& start) {
            ui::openImportWizard(window, context, {start});
        });
    }
    ui::Panels& panels =
        ui::installPanelCommands(window.commands(), window, context, std::move(statusLog));
    panels.setInstanceColour(context.instanceColour);
    panels.setListingImporter([&window, &context](const std::vector<std::string>& listingUrls) {
        ui::openImportWizard(window, context, listingUrls);
    });
    if (ui::BrowserPane* pane = ui::detailPane(window)) {
        pane->setImportWizardOpener([&window, &context](const std::vector<std::string>& pages) {
            ui::openImportWizard(window, context, pages);
        });
    }
    return *files;
}

}  // namespace sorvikan::app
