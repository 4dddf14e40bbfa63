#pragma once

// Hands every command of the main window to the part of the program that carries it out.

#include <memory>

namespace sorvikan::ui {
class MainWindow;
class StatusLog;
struct AppContext;
}  // namespace sorvikan::ui

namespace sorvikan::app {

// statusLog feeds the processing-status window; the engine's jobs write into it.
void installCommands(ui::MainWindow& window, ui::AppContext& context, std::shared_ptr<ui::StatusLog> statusLog);

}  // namespace sorvikan::app
