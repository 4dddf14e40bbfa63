#pragma once

// Hands every command of the main window to the part of the program that carries it out.

namespace sorvikan::ui {
class MainWindow;
struct AppContext;
}  // namespace sorvikan::ui

namespace sorvikan::app {

void installCommands(ui::MainWindow& window, ui::AppContext& context);

}  // namespace sorvikan::app
