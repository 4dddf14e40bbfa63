#include "app/command_setup.h"

#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/main_window.h"

namespace sorvikan::app {

void installCommands(ui::MainWindow& window, ui::AppContext& context) {
    (void)window;
    (void)context;
}

}  // namespace sorvikan::app
