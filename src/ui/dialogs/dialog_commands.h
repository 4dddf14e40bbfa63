#pragma once

// The editing and option dialogs of the auction list: comment (32774), label names and colours
// (32783), options (32814), replacement picture (32785) and the item editor (32775).

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

void installDialogCommands(CommandTable& table, MainWindow& window, AppContext& context);

}  // namespace sorvikan::ui
