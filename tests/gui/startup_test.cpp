#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "core/key_file_secret_protector.h"
#include "core/list_file_writer.h"
#include "core/velto_doc.h"

using namespace sorvikan;

namespace {

// The program as the desktop starts it, with a private settings file; --screenshot makes it
// draw its window once the list shows and end, so the run needs no person.
class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        QFile ini(m_dir.filePath(QStringLiteral("settings.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Option]\nSecretKeyFolder=" +
                  QFile::encodeName(m_dir.filePath(QStringLiteral("keys"))) + "\n");
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    void writeList(const QString& file) {
        core::CVeltoDoc doc;
        doc.restoreAccount("buyer", {});
        doc.insertAuction(doc.createAuction(core::AucItemCreation("x100")));
        core::KeyFileSecretProtector protector(QFile::encodeName(path("keys")).toStdString());
        ASSERT_TRUE(core::saveListFile(doc, QFile::encodeName(file).toStdString(), protector).ok);
    }

    int run(const QStringList& args) {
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
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

    QString recentFile() const {
        QSettings settings(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return settings.value(QStringLiteral("Recent File List/File1")).toString();
    }

    QTemporaryDir m_dir;
};

TEST_F(StartupTest, OpensTheNamedFileAndRemembersIt) {
    writeList(path("mine.qvl"));
    EXPECT_EQ(run({path("mine.qvl")}), 0);
    EXPECT_TRUE(QFileInfo(path("shot.png")).size() > 0);
    EXPECT_TRUE(recentFile().endsWith(QStringLiteral("mine.qvl"))) << recentFile().toStdString();
    // Without a file the most recent one opens again (and stays the most recent).
    QFile::remove(path("shot.png"));
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(QFileInfo(path("shot.png")).size() > 0);
    EXPECT_TRUE(recentFile().endsWith(QStringLiteral("mine.qvl")));
}

TEST_F(StartupTest, DamagedNamedFileEndsTheStartAndStaysUntouched) {
    QFile broken(path("broken.qvl"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x01\x02 not a list");
    broken.close();
    EXPECT_EQ(run({path("broken.qvl")}), 1);
    EXPECT_FALSE(QFileInfo::exists(path("shot.png")));
    QFile again(path("broken.qvl"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("\x01\x02 not a list"));
    EXPECT_TRUE(recentFile().isEmpty());
}

TEST_F(StartupTest, WrongArgumentsAreRefused) {
    EXPECT_EQ(run({QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(run({path("a.qvl"), path("b.qvl")}), 2);
}

}  // namespace
