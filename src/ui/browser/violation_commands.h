#pragma once

// The two violation reports of the auction list: the guideline report form, filled in browser
// windows for the user to send (32786), and the piracy reports sent to the site (32787).

#include <QString>

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

void installViolationCommands(CommandTable& table, MainWindow& window, AppContext& context);

// The result report of the last piracy batch, as shown (HTML).
QString lastPiracyReport();

}  // namespace sorvikan::ui
