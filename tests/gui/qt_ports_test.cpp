/*
 * Tests the Qt-backed settings store, the dispatcher that hands tasks to the owner's thread, and
 * the instance lock that numbers running copies of the program. Each test gets a fresh temporary
 * folder. store() opens a new QtSettings over the folder's settings.ini, and start() takes an
 * InstanceLock through one store and that folder. Several stores over one file therefore behave
 * like several running copies. Settings tests write through one store and read back through a
 * second, while lock tests check numbers, colours and the "Instances" marks.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "app/instance_lock.h"
#include "app/qt_dispatcher.h"
#include "app/qt_settings.h"
#include "core/cp932_literal.h"

using namespace sorvikan;
using namespace sorvikan::core::literals;

namespace {

class PortsTest : public ::testing::Test {
protected:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    std::unique_ptr<app::QtSettings> store() const {
        return std::make_unique<app::QtSettings>(iniPath());
    }
    // The copy keeps its number until the returned pointer is reset; after that the number can be
    // handed out again.
    std::unique_ptr<app::InstanceLock> start(app::QtSettings& settings) const {
        return std::make_unique<app::InstanceLock>(settings, m_dir.path());
    }

    // Removed with the fixture, so every test starts with no settings.ini and no instance marks.
    QTemporaryDir m_dir;
};

TEST_F(PortsTest, SettingsKeepCp932TextAndDefaults) {
    const std::string title(">落札者：ソルビカン"_sj);
    {
        auto s = store();
        s->setString("MainView", "Title", title);
        s->setInt("MainView", "DateFilter", -1);
        s->setInt("Gone", "Value", 3);
        // The section goes before sync, so its value never reaches the file that the second store
        // reads.
        s->removeSection("Gone");
        // Writes the file out before this store is destroyed and the reading store opens it.
        s->sync();
    }
    auto s = store();
    EXPECT_EQ(s->getString("MainView", "Title", ""), title);
    EXPECT_EQ(s->getInt("MainView", "DateFilter", 5), -1);
    // The removed section yields the caller's default of 7, not the 3 that was once set.
    EXPECT_EQ(s->getInt("Gone", "Value", 7), 7);
    EXPECT_EQ(s->getString("Missing", "Key", "x"), "x");
    // The file itself is UTF-8, so the companion's INI reader shares it.
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QStringLiteral("ソルビカン").toUtf8()));
}

TEST_F(PortsTest, UserStoreIsTheCompanionsIniFile) {
    // Only the name is looked at; nothing is written to the user's store.
    const app::QtSettings user;
    // The store built without a path is only asked for its file name.
    EXPECT_TRUE(user.fileName().endsWith(QStringLiteral("/Sorvi-kan/!!クォルバ!!ソルビカン.ini")))
        << user.fileName().toStdString();
}

TEST_F(PortsTest, NonNumericIntTakesTheDefault) {
    auto s = store();
    s->setString("Option", "MultiLogon", "yes");
    // "yes" is not a number, so getInt gives the default 1 rather than a parsed 0.
    EXPECT_EQ(s->getInt("Option", "MultiLogon", 1), 1);
}

TEST_F(PortsTest, DispatcherRunsTasksOnTheOwnerThreadInOrder) {
    QObject owner;
    app::QtDispatcher dispatcher(&owner);
    std::vector<int> seen;
    std::atomic<bool> wrongThread{false};
    QThread* gui = QThread::currentThread();
    // The worker only posts; wait() below ensures all three posts are done before the checks.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 3; ++i)
            dispatcher.post([&, i] {
                if (QThread::currentThread() != gui) wrongThread = true;
                seen.push_back(i);
            });
    }));
    worker->start();
    worker->wait();
    // Nothing has run yet, so posting neither runs a task on the worker nor runs it at once.
    EXPECT_TRUE(seen.empty());
    // Running pending events on this thread runs the three tasks in posting order, giving 0, 1, 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(wrongThread);
}

TEST_F(PortsTest, DispatcherDropsTasksAfterItsOwnerIsGone) {
    auto owner = std::make_unique<QObject>();
    app::QtDispatcher dispatcher(owner.get());
    bool ran = false;
    dispatcher.post([&] { ran = true; });
    // Both tasks are dropped, including the one posted while the owner was still alive.
    owner.reset();
    dispatcher.post([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// Each copy of the program has a store object of its own over the one file.
TEST_F(PortsTest, InstanceNumbersFollowStartsAndExits) {
    auto s1 = store(), s2 = store(), s3 = store();
    auto first = start(*s1);
    auto second = start(*s2);
    EXPECT_EQ(first->number(), 1);
    EXPECT_EQ(second->number(), 2);
    // Number 1 maps to 0x8080FF and number 2 to 0xFF8080.
    EXPECT_EQ(app::InstanceLock::colour(first->number()), 0x8080FFu);
    EXPECT_EQ(app::InstanceLock::colour(second->number()), 0xFF8080u);
    first.reset();
    auto third = start(*s3);
    // The number freed by the first copy is reused before a higher one.
    EXPECT_EQ(third->number(), 1);
}

TEST_F(PortsTest, EleventhCopyGetsZero) {
    std::vector<std::unique_ptr<app::QtSettings>> stores;
    std::vector<std::unique_ptr<app::InstanceLock>> copies;
    for (int i = 1; i <= 11; ++i) {
        stores.push_back(store());
        copies.push_back(start(*stores.back()));
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copies[static_cast<std::size_t>(i)]->number(), i + 1);
    // Numbers go from 1 to 10, and the eleventh copy gets 0.
    EXPECT_EQ(copies.back()->number(), 0);
    EXPECT_EQ(app::InstanceLock::colour(0), 0x8080FFu);
    // Numbers 0 and 6 share number 1's colour, while 10 has its own.
    EXPECT_EQ(app::InstanceLock::colour(6), 0x8080FFu);
    EXPECT_EQ(app::InstanceLock::colour(10), 0x808080u);
}

TEST_F(PortsTest, CrashedCopysNumberIsReusable) {
    // A copy that dies without releasing: the kernel drops its lock, its mark stays.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = store();
        auto lock = start(*s);
        ::_exit(lock->number() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The child's mark is still in the file after it died.
    EXPECT_EQ(store()->getInt("Instances", "Instance01", 0), 1);

    auto s = store();
    auto next = start(*s);
    // The dead copy's number is given again, and no mark for 2 appears.
    EXPECT_EQ(next->number(), 1);
    EXPECT_EQ(store()->getInt("Instances", "Instance02", 0), 0);
}

TEST_F(PortsTest, MarksOfRunningCopiesAreKept) {
    auto s1 = store(), s2 = store();
    auto running = start(*s1);
    // A crashed copy's mark next to a running copy cannot be told apart: it stays taken.
    s2->setInt("Instances", "Instance02", 1);
    s2->sync();
    auto next = start(*s2);
    // 1 is held and 2 is marked, so the new copy gets 3.
    EXPECT_EQ(next->number(), 3);
}

}  // namespace
