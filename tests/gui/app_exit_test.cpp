// The desktop program ends when its main window closes, with the floating panels up: the real
// binary on a private Xvfb display, driven the way a user does (the window's close button, the
// "アプリケーションの終了" menu entry).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "core/key_file_secret_protector.h"
#include "core/list_file_writer.h"
#include "core/velto_doc.h"

#ifdef SORVIKAN_TEST_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

using namespace sorvikan;

namespace {

#ifdef SORVIKAN_TEST_HAVE_XCB
// What a window manager sends when the user clicks a window's close button.
bool sendDeleteWindow(const QString& display, unsigned long window) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has answered before the connection goes: a request still
    // unread when a client hangs up is dropped with it, and the close never reached the program.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&event)));
    const bool sent = !error && !xcb_connection_has_error(connection);
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}
#endif

class AppExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || m_xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian: xvfb, xdotool); the exit "
                            "test needs them to run the program on a display of its own";
        // Xvfb picks a free display number itself and tells it on the given descriptor.
        m_server.start(
            xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!m_server.canReadLine() && waited.elapsed() < 15000) m_server.waitForReadyRead(500);
        const QByteArray number = m_server.readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not say which display it took";
        m_display = QStringLiteral(":") + QString::fromLatin1(number);

        QFile ini(path("settings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The list tab, where the floating panels show.
        ini.write("[Option]\nSecretKeyFolder=" + QFile::encodeName(path("keys")) +
                  "\n[MainView]\nIxCurTab=0\n");
        ini.close();
        core::CVeltoDoc doc;
        // An ID without a password: no question at start and no login attempt.
        doc.restoreAccount("buyer", "");
        doc.insertAuction(doc.createAuction(core::AucItemCreation("x100")));
        core::KeyFileSecretProtector protector(QFile::encodeName(path("keys")).toStdString());
        ASSERT_TRUE(
            core::saveListFile(doc, QFile::encodeName(path("list.qvl")).toStdString(), protector)
                .ok);
    }

    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QStringList xdotool(const QStringList& args) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, args);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The program's shown windows whose title contains `title`. Without --all a search answers
    // the windows that meet any one condition: every window of the program, whatever its title,
    // so the "main window" could be whichever panel was mapped first.
    QStringList shownWindows(const QString& title) {
        return xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                        QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(m_program.processId()), QStringLiteral("--name"), title});
    }

    QStringList waitForWindows(const QString& title, int timeoutMs = 60000) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QStringList found = shownWindows(title);
            if (!found.isEmpty() || waited.elapsed() > timeoutMs) return found;
            QThread::msleep(200);
        }
    }

    // Starts the program and waits until its main window and both floating panels show;
    // answers the main window's id.
    unsigned long startWithPanels() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Under the sanitizers: the X11 platform's driver modules are unloaded before the leak
        // check and leave allocations it cannot name; this test is about ending, not leaks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":detect_leaks=0"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(SORVIKAN_GUI_BINARY),
                        {QStringLiteral("--config"), path("settings.ini"), path("list.qvl")});
        if (!m_program.waitForStarted(10000)) return 0;
        // The title names the list once it is open: start-up is over.
        const QStringList main = waitForWindows(QStringLiteral("list.qvl - "));
        EXPECT_FALSE(waitForWindows(QStringLiteral("グループ")).isEmpty());
        EXPECT_FALSE(waitForWindows(QStringLiteral("出品者")).isEmpty());
        return main.isEmpty() ? 0 : main.first().toULong();
    }

    // Whether the process ended (by itself) within the time; a few seconds normally, more
    // allowed for a machine under heavy load.
    bool endsWithin(int ms) {
        return m_program.waitForFinished(ms) && m_program.exitStatus() == QProcess::NormalExit &&
               m_program.exitCode() == 0;
    }
    // What the program still shows, for the failure message.
    std::string stillShown() {
        if (m_program.state() == QProcess::NotRunning) return "the program ended abnormally";
        QStringList names;
        for (const QString& id : shownWindows(QString()))
            names
                << xdotool({QStringLiteral("getwindowname"), id}).join(QString()) +
                       QStringLiteral(" ") +
                       xdotool({QStringLiteral("getwindowgeometry"), id}).join(QStringLiteral(" "));
        return "still shown: " + names.join(QStringLiteral(" | ")).toStdString();
    }

    void expectSettingsWrittenAtExit() {
        QSettings stored(path("settings.ini"), QSettings::IniFormat);
        EXPECT_TRUE(stored.contains(QStringLiteral("Option/MultiLogon")));
        EXPECT_TRUE(stored.contains(QStringLiteral("VeltoMainWindow/Maximized")));
        // Panels that were up when the program ended come up again next time.
        EXPECT_EQ(stored.value(QStringLiteral("VeltoGroupWindow/Visible")).toInt(), 1);
        EXPECT_EQ(stored.value(QStringLiteral("VeltoPersonWindow/Visible")).toInt(), 1);
    }

    QTemporaryDir m_dir;
    QString m_xdotool;
    QString m_display;
    QProcess m_server;
    QProcess m_program;
};

TEST_F(AppExitTest, ExitCommandEndsTheProgramWithThePanelsUp) {
    const unsigned long window = startWithPanels();
    ASSERT_NE(window, 0u);
    const QString id = QString::number(window);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    const int before = shownWindows(QString()).size();
    // The file menu by its mnemonic; "アプリケーションの終了(&X)" by its own once the menu is up.
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QElapsedTimer waited;
    waited.start();
    while (shownWindows(QString()).size() <= before && waited.elapsed() < 10000)
        QThread::msleep(100);
    xdotool({QStringLiteral("key"), QStringLiteral("x")});
    EXPECT_TRUE(endsWithin(20000))
        << "the program still runs after its exit command; " << stillShown();
    expectSettingsWrittenAtExit();
}

TEST_F(AppExitTest, ClosingTheMainWindowEndsTheProgramWithThePanelsUp) {
#ifndef SORVIKAN_TEST_HAVE_XCB
    GTEST_SKIP() << "built without libxcb, which sends the window manager's close request";
#else
    const unsigned long window = startWithPanels();
    ASSERT_NE(window, 0u);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    ASSERT_TRUE(sendDeleteWindow(m_display, window));
    EXPECT_TRUE(endsWithin(20000))
        << "the program still runs after its window closed; " << stillShown();
    expectSettingsWrittenAtExit();
#endif
}

}  // namespace
