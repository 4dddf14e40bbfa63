/*
 * Starts the local site program from the build tree with a catalogue written to a temporary
 * folder, and learns the free port it announces. It also supplies a time page that returns a
 * preset answer, and a fixture that wires a main window, an application context and recording
 * ports into the information commands. A test calls connect() with the port before open(), because
 * makeWindow() copies clients into the context; without connect() the context gets an empty client
 * factory. Each URL the commands ask to open is recorded in opened. dialogsShown() reads the
 * dialog runner's record, which the constructor empties together with the message box state.
 */
#pragma once

// What the information commands' tests share: the stand-in site started as its own program on a
// free loopback port (and stopped by the fixture), a main window over a memory document, and
// ports that record instead of opening a browser, showing a dialog or setting a clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/site_config.h"
#include "core/velto_doc.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "tools/clock_sync.h"
#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/info/info_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace sorvikan::infotest {

// sorvikan-site on 127.0.0.1 with a catalogue of the test's own; stopped by its PID when the
// object goes.
class StandInSite {
public:
    // Every failure path leaves m_port at 0 and a reason in m_error, so callers check ok() and
    // print error(). The destructor still copes with a process that never started.
    explicit StandInSite(const std::string& catalogueJson) {
        if (!m_dir.isValid()) {
            m_error = "no temporary folder";
            return;
        }
        // The program is found relative to the test binary's own folder, one level up and then
        // into sim, so the test depends on the build tree keeping that layout.
        const QString program = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("../sim/sorvikan-site"));
        if (!QFile::exists(program)) {
            m_error = "build sorvikan-site first: " + program.toStdString();
            return;
        }
        // The catalogue is written in full and closed before the child starts, so the child never
        // reads a partly written file.
        const QString catalogue = m_dir.filePath(QStringLiteral("catalogue.json"));
        QFile file(catalogue);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(catalogueJson.data(), static_cast<qint64>(catalogueJson.size())) < 0) {
            m_error = "cannot write the catalogue";
            return;
        }
        file.close();
        m_process.setProgram(program);
        // Port 0 asks the program to pick a free port; the port it actually chose is read from its
        // output below.
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--catalogue"), catalogue});
        // Error output is merged into the read channel, so the listening line is found whichever
        // stream carries it, and all output can go into the error text.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_error = "sorvikan-site did not start";
            return;
        }
        QByteArray output;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        for (int i = 0; i < 100 && m_port == 0; ++i) {
            m_process.waitForReadyRead(100);
            output += m_process.readAll();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch()) m_port = match.captured(1).toInt();
            if (m_process.state() == QProcess::NotRunning) break;
        }
        // Whatever the program printed goes into the error, so a failing test shows it.
        if (m_port == 0) m_error = "sorvikan-site did not listen: " + output.toStdString();
    }
    // Asks the child to end, and kills it only if it has not finished within ten seconds, then
    // waits up to five more. A child that is not running is left alone.
    ~StandInSite() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();  // SIGTERM to this one child
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool ok() const { return m_port != 0; }
    const std::string& error() const { return m_error; }
    int port() const { return m_port; }

private:
    // Holds the catalogue file. The folder is removed when the object is destroyed, which happens
    // after the destructor body has stopped the child.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    std::string m_error;
};

// A time page that answers what the test says.
class FixedTimePage : public tools::TimePageSource {
public:
    FixedTimePage(std::optional<std::string> page, std::string error)
        : m_page(std::move(page)), m_error(std::move(error)) {}
    // Returns the preset page as it is. Only when there is no page does it write the preset
    // message into error; otherwise error is left untouched.
    std::optional<std::string> fetch(std::string& error) override {
        if (!m_page) error = m_error;
        return m_page;
    }

private:
    std::optional<std::string> m_page;
    std::string m_error;
};

// A main window over a memory document, the information commands installed with ports that
// record. The site is reached through its ConnectTo address once connect() is called.
class InfoFixture : public ::testing::Test {
protected:
    // The message box and dialog runner records are class-level state shared by all tests, so they
    // are emptied here before each test.
    InfoFixture() {
        ui::MessageBox::clearShown();
        ui::MessageBox::clearAnswers();
        ui::DialogRunner::clearActions();
        ui::DialogRunner::clearOpened();
    }
    // Drops queued dialog actions on teardown, so an action that a test set but no dialog consumed
    // cannot fire in a later test.
    ~InfoFixture() override { ui::DialogRunner::clearActions(); }

    // Points the site's connect address at the given loopback port. It then builds a session
    // routed by that setting, with a ten-second wait, and a client factory over that session.
    void connect(int port) {
        site.connectTo = core::HostPort{"127.0.0.1", port};
        net::SessionOptions options;
        options.route = net::siteRoute(site);
        options.waitTimeout = std::chrono::seconds(10);
        session = std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
        clients = std::make_shared<net::SessionClientFactory>(*session);
    }

    // The window and its context, without commands yet.
    void makeWindow() {
        window = std::make_unique<ui::MainWindow>(doc, clock, settings, nullptr);
        // Jobs, codec, dispatcher and protector are left null. clients is taken as it is at this
        // moment, so connect() must come first for any command that reaches the site.
        context = std::make_unique<ui::AppContext>(ui::AppContext{.doc = doc,
                                                                  .settings = settings,
                                                                  .clock = clock,
                                                                  .jobs = nullptr,
                                                                  .site = site,
                                                                  .clients = clients,
                                                                  .codec = nullptr,
                                                                  .dispatcher = nullptr,
                                                                  .protector = nullptr,
                                                                  .tempFolder = tempFolder,
                                                                  .trafficDump = trafficDump});
    }

    // Builds the window and installs the commands; call after the document is filled.
    void open() {
        makeWindow();
        ui::InfoPorts ports;
        // Records the address and the new-window flag instead of opening anything, so tests can
        // compare them with expected values.
        ports.openUrl = [this](const QUrl& url, bool newWindow) {
            opened.push_back({url, newWindow});
        };
        ports.settableClock = clock;
        // Uses the test's timePage factory when one is set, else an HTTP time page against the
        // site with a ten-second limit. Each call makes a new source.
        ports.timePage = [this]() -> std::unique_ptr<tools::TimePageSource> {
            if (timePage) return timePage();
            return std::make_unique<tools::HttpTimePage>(site, std::chrono::seconds(10));
        };
        // zoneBias is read only here, so a test that changes it must do so before open().
        ports.zone = std::make_shared<tools::FixedZoneBias>(zoneBias);
        ui::installInfoCommands(window->commands(), *window, *context, std::move(ports));
    }

    // The raw pointer is taken before the unique_ptr moves into the document, since item is empty
    // after the move.
    core::AucItem& addAuction(const std::string& id, const std::string& title) {
        auto item = doc.createAuction(core::AucItemCreation(id));
        item->Title = title;
        core::AucItem* added = item.get();
        doc.insertAuction(std::move(item));
        return *added;
    }

    // Replaces the list's selection with the rows of the given ids; the window must already exist.
    void select(const std::vector<std::string>& ids) {
        QItemSelectionModel& selection = *window->listView().selectionModel();
        selection.clearSelection();
        for (const std::string& id : ids) {
            const int row = window->model().rowOf(doc.findAuction(id));
            selection.select(window->model().index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    struct Opened {
        QUrl url;
        bool newWindow;
    };

    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(std::chrono::system_clock::now());
    core::MemorySettings settings;
    core::CVeltoDoc doc;
    core::SiteConfig site;
    std::unique_ptr<net::InternetSession> session;
    std::shared_ptr<net::HttpClientFactory> clients;
    std::filesystem::path tempFolder;
    net::TrafficDump* trafficDump = nullptr;
    int zoneBias = -540;  // Tokyo: local = UTC + 9 h
    // When left empty, open() falls back to the HTTP time page.
    std::function<std::unique_ptr<tools::TimePageSource>()> timePage;
    std::unique_ptr<ui::AppContext> context;
    // Goes before the context its commands hold.
    std::unique_ptr<ui::MainWindow> window;
    std::vector<Opened> opened;
    // Counts the dialogs the runner recorded since its last clearOpened().
    static int dialogsShown() { return int(ui::DialogRunner::opened().size()); }
};

}  // namespace sorvikan::infotest
