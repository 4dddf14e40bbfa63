#pragma once

// How the desktop program ends when nobody can be asked (a termination signal: the session's
// logout, `kill PID`): as the user's close does, but every question takes the answer that keeps
// the data and no dialog waits.

#include <QString>
#include <chrono>
#include <string>

namespace sorvikan::bidding {
class DocumentJobs;
}
namespace sorvikan::ui {
class ListFileCommands;
class MainWindow;
}  // namespace sorvikan::ui

namespace sorvikan::app {

struct UnattendedExit {
    // The program's exit status: 0 when the list was kept (or had nothing to keep), 1 when it
    // could not be written anywhere.
    int status = 0;
    // What happened, for the error stream.
    std::string report;
};

// Stops the communication (waiting up to jobLimit for the stopped jobs' ends, which may still
// change the list), keeps the list (its own file, else a new one in spareFolder), closes the
// window and ends the event loop with the status. jobs may be none.
UnattendedExit endUnattended(ui::MainWindow& window, ui::ListFileCommands& files,
                             bidding::DocumentJobs* jobs, const QString& spareFolder,
                             std::chrono::milliseconds jobLimit = std::chrono::seconds(10));

}  // namespace sorvikan::app
