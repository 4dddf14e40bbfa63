#include "app/command_setup.h"

#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/info/info_commands.h"
#include "ui/main_window.h"

namespace sorvikan::app {

void installCommands(ui::MainWindow& window, ui::AppContext& context) {
    ui::installInfoCommands(window.commands(), window, context);
}

}  // namespace sorvikan::app
