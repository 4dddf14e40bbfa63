#include "app/unattended_exit.h"

#include <QApplication>
#include <QElapsedTimer>

#include "bidding/document_jobs.h"
#include "ui/dialog_runner.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace sorvikan::app {

UnattendedExit endUnattended(ui::MainWindow& window, ui::ListFileCommands& files,
                             bidding::DocumentJobs* jobs, const QString& spareFolder,
                             std::chrono::milliseconds jobLimit) {
    // From here on every box takes its default answer and every dialog closes as cancelled.
    ui::MessageBox::setUnattended(true);
    ui::DialogRunner::setUnattended(true);
    UnattendedExit result;
    if (jobs) {
        jobs->cancelAll();
        // The ends of the stopped jobs settle their auctions' statuses: they belong in the file.
        QElapsedTimer waited;
        waited.start();
        while (jobs->activeJobs() > 0 && waited.elapsed() < jobLimit.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents();
        if (jobs->activeJobs() > 0) result.report = "some communication did not stop in time; ";
    }
    const ui::ListFileCommands::Kept kept = files.keepWithoutAsking(spareFolder);
    if (!kept.ok) {
        result.status = 1;
        result.report += "the list could not be saved anywhere: its changes are lost";
        QApplication::exit(result.status);
        return result;
    }
    result.report += kept.path.isEmpty() ? std::string("the list had no unsaved changes")
                                         : "the list was saved to " + kept.path.toStdString();
    // The user's own way out: the window's close (the list has nothing left to ask about) and
    // the end of the program with it. A window that still refuses does not keep it running.
    if (!window.close()) QApplication::exit(result.status);
    return result;
}

}  // namespace sorvikan::app
