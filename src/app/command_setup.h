#pragma once

// Hands every command of the main window to the part of the program that carries it out.

#include <memory>

namespace sorvikan::ui {
class MainWindow;
class StatusLog;
class ListFileCommands;
struct AppContext;
}  // namespace sorvikan::ui

namespace sorvikan::app {

// statusLog feeds the processing-status window; the engine's jobs write into it. The file
// commands are returned: start-up opens the first list through them. The window owns them.
ui::ListFileCommands& installCommands(ui::MainWindow& window, ui::AppContext& context,
                                      std::shared_ptr<ui::StatusLog> statusLog);

}  // namespace sorvikan::app
