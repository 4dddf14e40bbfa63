/*
 * Builds a main window over an empty document, in-memory settings and a fake clock, runs
 * app::installCommands on it, then checks each entry of ui::CommandTable::definitions() for a
 * handler and prints the ids that have none. The clock is fixed at a set second so nothing depends
 * on the real time, and the temp folder is a QTemporaryDir that is removed when the test ends.
 */
#include "app/command_setup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/main_window.h"

using namespace sorvikan;

namespace {

// Start-up hands every command of the menus, buttons and accelerators to someone: none is left
// saying it is not available.
TEST(CommandSetupTest, EveryCommandIsTakenOn) {
    QTemporaryDir dir;
    auto clock =
        std::make_shared<core::FakeClock>(std::chrono::system_clock::from_time_t(1800000000));
    core::MemorySettings settings;
    core::CVeltoDoc doc;
    ui::AppContext context{doc, settings, clock};
    context.tempFolder = QFile::encodeName(dir.path()).toStdString();
    auto window = std::make_unique<ui::MainWindow>(doc, clock, settings, nullptr);
    app::installCommands(*window, context, nullptr);
    std::vector<int> missing;
    for (const auto& def : ui::CommandTable::definitions())
        if (!window->commands().hasHandler(def.id)) missing.push_back(def.id);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
