#pragma once

// The detail page of the main window (the browser pane as the view's second tab), the
// commands that switch between the list and it, and the two violation reports.

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

// Adds the detail tab to window.tabs() and takes on 32811, 32812, 32786 and 32787. The tab
// chosen last time ("IxCurTab" of "MainView") is shown again and stored when the window goes.
void installBrowserCommands(CommandTable& table, MainWindow& window, AppContext& context);

class BrowserPane;
// The detail page added by installBrowserCommands; null before. Start-up hands it the import
// wizard for site pages that name no auction (setImportWizardOpener).
BrowserPane* detailPane(MainWindow& window);

}  // namespace sorvikan::ui
