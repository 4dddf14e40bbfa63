// The desktop program: sorvikan [--config FILE] [FILE.qvl]

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app_icon.h"
#include "app/command_setup.h"
#include "app/desktop_bid_watch.h"
#include "app/desktop_site_time.h"
#include "app/instance_lock.h"
#include "app/qt_dispatcher.h"
#include "app/qt_settings.h"
#include "app/qt_translations.h"
#include "app/termination_signals.h"
#include "app/unattended_exit.h"
#include "bidding/document_jobs.h"
#include "core/clock.h"
#include "core/core_dumps.h"
#include "core/cp932.h"
#include "core/key_file_secret_protector.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/site_addresses.h"
#include "core/site_config.h"
#include "core/site_time_clock.h"
#include "core/text_table.h"
#include "core/user_paths.h"
#include "core/velto_doc.h"
#include "dbus/login1_inhibitor.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "net/temp_folder.h"
#include "qtimage/qt_image_codec.h"
#include "tools/clock_sync.h"
#include "tools/site_date_check.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/panels/status_log.h"
#include "ui/qt_text.h"

using namespace sorvikan;

namespace {

struct Arguments {
    QString config;
    QString file;
    // Renders the main window to this PNG file once the list is shown, then ends.
    QString screenshot;
    QString error;
};

Arguments parseArguments(const QStringList& args) {
    Arguments out;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QStringLiteral("--config")) {
            if (i + 1 >= args.size()) {
                out.error = QStringLiteral("--config needs a file name");
                return out;
            }
            out.config = args[++i];
        } else if (arg == QStringLiteral("--screenshot")) {
            if (i + 1 >= args.size()) {
                out.error = QStringLiteral("--screenshot needs a file name");
                return out;
            }
            out.screenshot = args[++i];
        } else if (arg.startsWith(QStringLiteral("--config="))) {
            out.config = arg.mid(9);
        } else if (arg.startsWith(QStringLiteral("--"))) {
            out.error = QStringLiteral("unknown option: ") + arg;
            return out;
        } else if (out.file.isEmpty()) {
            out.file = arg;
        } else {
            out.error = QStringLiteral("only one list file can be opened");
            return out;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The password is in this process's memory in clear while it signs in and bids.
    if (std::string error; !core::disableCoreDumps(error))
        std::fprintf(stderr, "sorvikan: %s\n", error.c_str());
    // The browser engine reports its start-up switches on every start; the user has no use for
    // them.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    // The browser pane's engine shares its drawing contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(app::QtSettings::organisationName());
    QApplication::setApplicationName(app::QtSettings::applicationName());
    QApplication::setWindowIcon(app::applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvikan"));
    QString translationError;
    if (!app::installQtTranslations(app, &translationError))
        std::fprintf(stderr, "sorvikan: %s\n", translationError.toLocal8Bit().constData());

    const Arguments args = parseArguments(QApplication::arguments());
    // A picture run, or one without a screen, never waits for a person: its questions take
    // their default answers and its dialogs close as cancelled.
    if (!args.screenshot.isEmpty() ||
        QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        ui::MessageBox::setUnattended(true);
        ui::DialogRunner::setUnattended(true);
    }
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "sorvikan: %s\n", args.error.toLocal8Bit().constData());
        ui::MessageBox::warn(nullptr, args.error);
        return 2;
    }
    // Only its existence at start-up matters.
    const bool screenshotMode = QFileInfo::exists(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("DebugScreenShot")));
    const core::UserPaths paths = core::findUserPaths(core::UserEnvironment::ofProcess());
    // Without the folder the display pages are simply not written.
    std::string tempError;
    std::unique_ptr<net::TempFolder> tempFolder =
        net::TempFolder::create(tempError, paths.temporaryParent);

    // Without a home folder the store is Qt's own choice.
    const QString settingsFile = !args.config.isEmpty() ? args.config
                                 : paths.settingsFile().empty()
                                     ? QString()
                                     : QFile::decodeName(paths.settingsFile().c_str());
    auto settings = settingsFile.isEmpty() ? std::make_unique<app::QtSettings>()
                                           : std::make_unique<app::QtSettings>(settingsFile);
    app::InstanceLock instance(*settings, QFileInfo(settings->fileName()).absolutePath());

    std::filesystem::path keyFolder = paths.keyFolder(*settings);
    if (keyFolder.empty())
        keyFolder = QFile::encodeName(QFileInfo(settings->fileName()).absolutePath()).toStdString();
    core::KeyFileSecretProtector protector(keyFolder);
    // A refused key leaves the stored password closed; the user must hear why and how to mend
    // it, or every sign-in would simply fail.
    if (const std::string refusal = protector.keyFileRefusal(); !refusal.empty()) {
        std::fprintf(stderr, "sorvikan: %s\n", core::cp932::toUtf8(refusal).c_str());
        ui::MessageBox::warn(nullptr, ui::fromEngine(refusal));
    }

    const int debugLogFile = settings->getInt("Option", "DebugLogFile", 0);
    const int multiLogon = settings->getInt("Option", "MultiLogon", 1) != 0 ? 1 : 0;

    // Everything that keeps to time (bid moments, "ended", the time left, the header's clock)
    // keeps to the site's; setting the machine's clock is the synchronisation's own business.
    // Steps of the machine's clock (NTP after a resume, the user setting it) are followed at
    // once, so that site time does not jump with them.
    auto clock = std::make_shared<core::SiteTimeClock>(std::make_shared<core::SystemClock>(),
                                                       std::make_unique<core::SystemClockPair>());
    // The jobs' answers tell when the site's time needs measuring again.
    auto dateCheck = std::make_shared<tools::SiteDateCheck>(clock);
    core::SiteConfig site = core::loadSiteConfig(*settings);
    net::CookieJar cookies;
    net::InternetSession session(net::readSessionOptions(*settings, site), paths.dumpFolder(),
                                 &cookies);
    auto clients = std::make_shared<net::SessionClientFactory>(session);

    core::CVeltoDoc doc;
    doc.setPageUrlPrefix(core::itemPagePrefix(site, 0));
    QObject owner;
    app::QtDispatcher dispatcher(&owner);
    // What the jobs do shows in the processing-status window; lines cross to it by the dispatcher.
    std::shared_ptr<ui::StatusLog> statusLog = ui::StatusLog::create(dispatcher, clock);
    bidding::DocumentJobsServices services{site,
                                           clients,
                                           clock,
                                           std::make_shared<qtimage::QtImageCodec>(),
                                           statusLog,
                                           settings.get(),
                                           site::PreviousSignIn{session.multiLogon(), &cookies},
                                           dateCheck};
    auto jobs = std::make_unique<bidding::DocumentJobs>(doc, dispatcher, std::move(services));

    ui::AppContext context{doc, *settings, clock};
    context.jobs = jobs.get();
    context.site = site;
    context.clients = clients;
    context.codec = std::make_shared<qtimage::QtImageCodec>();
    context.dispatcher = &dispatcher;
    context.protector = &protector;
    if (tempFolder) context.tempFolder = tempFolder->path();
    context.instanceNumber = instance.number();
    context.trafficDump = &session.dump();
    context.screenshotMode = screenshotMode;
    context.instanceColour = app::InstanceLock::colour(instance.number());

    int rc = 0;
    {
        ui::MainWindow window(doc, clock, *settings, jobs.get());
        // The program ends with its main window. Waiting for the last window instead kept it
        // running behind a floating panel (panels only hide when asked to close), bidding
        // unseen and never writing its settings.
        QApplication::setQuitOnLastWindowClosed(false);
        window.setExitHandler([] { QApplication::exit(0); });
        window.setScreenshotMode(screenshotMode);
        ui::ListFileCommands& files = app::installCommands(window, context, statusLog);
        // The bid log, notifications, the tray's next bid and the sleep guard.
        app::DesktopBidWatch bidWatch(
            window, doc, *clock, *settings, jobs.get(),
            {app::defaultBidLogFile(), nullptr,
             std::make_unique<dbus::Login1Inhibitor>("Sorvi-kan", dispatcher), statusLog,
             clock->pair()});
        // The session's logout or a `kill PID` ends the program as the window's close does, with
        // nobody to ask: the communication stops and the list is kept.
        const QString spareFolder = paths.dataFolder.empty()
                                        ? QFileInfo(settings->fileName()).absolutePath()
                                        : QFile::decodeName(paths.dataFolder.c_str());
        bool ending = false;
        app::TerminationSignals termination([&](int signal) {
            if (ending) return;
            ending = true;
            std::fprintf(stderr, "sorvikan: %s: stopping the communication and saving the list\n",
                         strsignal(signal));
            const app::UnattendedExit end =
                app::endUnattended(window, files, jobs.get(), spareFolder);
            std::fprintf(stderr, "sorvikan: %s\n", end.report.c_str());
        });
        if (!termination.error().empty())
            std::fprintf(stderr, "sorvikan: %s\n", termination.error().c_str());

        // The site's time beside the clock.
        app::DesktopSiteTime siteTime(
            window, doc, *clock,
            std::make_unique<tools::HttpTimePage>(site, app::DesktopSiteTime::kTimePageTimeout),
            statusLog, dateCheck);
        context.machineClockSet = [&siteTime](std::chrono::milliseconds moved) {
            siteTime.machineClockMoved(moved);
        };

        if (!args.file.isEmpty()) {
            // A named file that cannot be opened ends the start (the box has said why).
            if (!files.open(args.file)) return 1;
        }
        window.show();
        // Without a file named, the most recent one opens unless Shift is held.
        if (args.file.isEmpty() &&
            !(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
            const QStringList recent = files.recentFiles();
            if (!recent.isEmpty() && QFileInfo(recent.first()).isFile()) files.open(recent.first());
        }
        if (doc.userId().empty() && args.screenshot.isEmpty()) {
            QTimer::singleShot(0, &window, [&window] {
                ui::MessageBox::inform(&window, ui::uiText(core::TextId::SetIdFirstForCommand));
                window.commands().trigger(ui::cmd::EditAccount);
            });
        }
        if (!args.screenshot.isEmpty()) {
            QTimer::singleShot(1500, &window, [&window, &args, &rc] {
                // The whole screen where there is one, so the floating panels show too.
                QPixmap shot;
                if (QGuiApplication::platformName() == QStringLiteral("xcb"))
                    if (QScreen* screen = window.screen()) shot = screen->grabWindow(0);
                if (shot.isNull()) shot = window.grab();
                if (!shot.save(args.screenshot, "PNG")) rc = 1;
                // exit(), not quit(): quit() asks every window first, and the floating panels only
                // fold.
                QApplication::exit(0);
            });
        }
        const int loopRc = QApplication::exec();
        if (rc == 0) rc = loopRc;
    }
    // Running jobs are cancelled and joined before the session they use goes away.
    jobs.reset();
    instance.release();
    // The switch command stores its change at once; what is stored now is the run's last word.
    settings->setInt("Option", "DebugLogFile",
                     settings->getInt("Option", "DebugLogFile", debugLogFile));
    settings->setInt("Option", "MultiLogon", multiLogon);
    settings->sync();
    tempFolder.reset();
    return rc;
}
