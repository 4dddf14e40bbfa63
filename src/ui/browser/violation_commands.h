#pragma once

// The two violation reports of the auction list: the guideline report form, filled in browser
// windows for the user to send (32786), and the piracy reports sent to the site (32787).

#include <QString>
#include <functional>

class QDialog;

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

void installViolationCommands(CommandTable& table, MainWindow& window, AppContext& context);

namespace browser {

// Test seam: runs the commands' dialogs instead of exec() (answers QDialog::Accepted or
// Rejected). Null restores exec().
using DialogRunner = std::function<int(QDialog&)>;
void setDialogRunner(DialogRunner runner);

// The result report of the last piracy batch, as shown (HTML).
QString lastPiracyReport();

}  // namespace browser
}  // namespace sorvikan::ui
