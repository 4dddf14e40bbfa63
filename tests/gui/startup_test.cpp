/*
 * Runs the built desktop binary as a child process with the offscreen platform. Its settings file,
 * home and config folders all sit in a temporary directory. Each test then checks the exit code,
 * the screenshot file, standard error and the recent-file entry the program leaves. run() puts
 * --config and --screenshot ahead of each test's own arguments. writeList saves a one-auction list
 * whose password key lives in the folder that the settings file names.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/key_file_secret_protector.h"
#include "core/list_file_writer.h"
#include "core/velto_doc.h"

using namespace sorvikan;

namespace {

// The program as the desktop starts it, with a private settings file; --screenshot makes it
// draw its window once the list shows and end, so the run needs no person.
class StartupTest : public ::testing::Test {
protected:
    // Every run reads this file, which points SecretKeyFolder at keys inside the temporary
    // directory.
    StartupTest() {
        QFile ini(m_dir.filePath(QStringLiteral("settings.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Option]\nSecretKeyFolder=" +
                  QFile::encodeName(m_dir.filePath(QStringLiteral("keys"))) + "\n");
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // Saves an account "buyer" with an empty password and one auction "x100", sealed with the key
    // folder.
    void writeList(const QString& file) {
        core::CVeltoDoc doc;
        doc.restoreAccount("buyer", {});
        doc.insertAuction(doc.createAuction(core::AucItemCreation("x100")));
        core::KeyFileSecretProtector protector(QFile::encodeName(path("keys")).toStdString());
        ASSERT_TRUE(core::saveListFile(doc, QFile::encodeName(file).toStdString(), protector).ok);
    }

    // watch, when given, looks at the running program (by its process id) before the run is
    // waited for.
    int run(const QStringList& args, const std::function<void(qint64)>& watch = {}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SORVIKAN_GUI_BINARY),
                      QStringList{QStringLiteral("--config"), path("settings.ini"),
                                  QStringLiteral("--screenshot"), path("shot.png")} +
                          args);
        // watch is called only once the process has really started, and gets its process id.
        if (watch && program.waitForStarted(60000)) watch(program.processId());
        // After a minute the run counts as hung: it is killed and reaped, and -1 is returned.
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        // Read only after a normal finish; a hung run leaves the previous run's text in place.
        m_stderr = QString::fromUtf8(program.readAllStandardError()).toStdString();
        // A crash gives -2, which no real exit code of these runs can be confused with.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

    QString recentFile() const {
        // Reads the program's settings file directly to see which list it stored as the most
        // recent.
        QSettings settings(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return settings.value(QStringLiteral("Recent File List/File1")).toString();
    }

    QTemporaryDir m_dir;
    std::string m_stderr;  // of the last run
};

TEST_F(StartupTest, OpensTheNamedFileAndRemembersIt) {
    writeList(path("mine.qvl"));
    EXPECT_EQ(run({path("mine.qvl")}), 0);
    // A non-empty screenshot shows the list's window was drawn before the program ended.
    EXPECT_TRUE(QFileInfo(path("shot.png")).size() > 0);
    EXPECT_TRUE(recentFile().endsWith(QStringLiteral("mine.qvl"))) << recentFile().toStdString();
    // Without a file the most recent one opens again (and stays the most recent).
    QFile::remove(path("shot.png"));
    // With no file named, the program falls back on the recent-file entry.
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(QFileInfo(path("shot.png")).size() > 0);
    EXPECT_TRUE(recentFile().endsWith(QStringLiteral("mine.qvl")));
}

TEST_F(StartupTest, DamagedNamedFileEndsTheStartAndStaysUntouched) {
    QFile broken(path("broken.qvl"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x01\x02 not a list");
    broken.close();
    // A damaged list ends the start with code 1, before any screenshot is taken.
    EXPECT_EQ(run({path("broken.qvl")}), 1);
    EXPECT_FALSE(QFileInfo::exists(path("shot.png")));
    QFile again(path("broken.qvl"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("\x01\x02 not a list"));
    // A file that failed to load is not added to the recent-file list.
    EXPECT_TRUE(recentFile().isEmpty());
}

// The password lies in clear in the program's memory: started where core files are allowed, it
// switches them off for itself first thing.
TEST_F(StartupTest, WritesNoCoreFile) {
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here at all";
    // The soft limit is raised to the hard one, so the child inherits core files allowed.
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
    writeList(path("mine.qvl"));
    std::string seen;
    EXPECT_EQ(run({path("mine.qvl")},
                  [&](qint64 pid) {
                      const std::string limits = "/proc/" + std::to_string(pid) + "/limits";
                      const auto deadline =
                          std::chrono::steady_clock::now() + std::chrono::seconds(30);
                      // Polls the child's limits every 2 ms for up to 30 s, stopping once it reads
                      // a 0 limit and no "unlimited".
                      while (std::chrono::steady_clock::now() < deadline) {
                          std::ifstream in(limits);
                          // The /proc entry is gone once the program has ended, so there is
                          // nothing more to watch.
                          if (!in) return;  // already ended
                          for (std::string line; std::getline(in, line);)
                              if (line.starts_with("Max core file size")) seen = line;
                          if (seen.find(" 0 ") != std::string::npos &&
                              seen.find("unlimited") == std::string::npos)
                              return;
                          std::this_thread::sleep_for(std::chrono::milliseconds(2));
                      }
                  }),
              0);
    // The rest of the line reads like "0 0 bytes", giving soft "0" and hard "0". Both must be 0,
    // so the hard limit was lowered too, not just the soft one.
    std::istringstream fields(seen.substr(std::string_view("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << seen;
    EXPECT_EQ(hard, "0") << seen;
}

// A password key others could open is not used; the program still starts and says how to make
// the key private.
TEST_F(StartupTest, KeyFileOpenToOthersIsReportedWithTheFix) {
    writeList(path("mine.qvl"));
    core::KeyFileSecretProtector maker(QFile::encodeName(path("keys")).toStdString());
    // Gives the key folder a password key, which the test then finds at keys/secret.key.
    ASSERT_TRUE(maker.protect("secret"));
    const QString key = path("keys/secret.key");
    // The mode 0644 leaves the key readable by group and others.
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(run({path("mine.qvl")}), 0);
    // Standard error must carry the chmod 600 command with the key's own path.
    EXPECT_NE(m_stderr.find("chmod 600 " + QFile::encodeName(key).toStdString()), std::string::npos)
        << m_stderr;

    // With the key private again, the same start gives no chmod advice.
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(run({path("mine.qvl")}), 0);
    EXPECT_EQ(m_stderr.find("chmod"), std::string::npos) << m_stderr;
}

TEST_F(StartupTest, WrongArgumentsAreRefused) {
    // An unknown option and two list files are both refused with exit code 2.
    EXPECT_EQ(run({QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(run({path("a.qvl"), path("b.qvl")}), 2);
}

}  // namespace
