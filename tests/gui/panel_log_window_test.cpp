/*
 * Tests the status log window and the StatusLog that feeds it, with the clock held at a fixed time
 * so that every line's timestamp prefix is known. traceOnWorker runs an ActivityTrace on a real
 * thread. Its lines are only posted to m_dispatcher, and runPending delivers them to the window on
 * the test thread. The cases cover logging switched off, delivery, the bid-chain estimate line,
 * closing the window with lines still queued, and the command toggle together with the placement
 * stored in the settings.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <thread>

#include "bidding/document_jobs.h"
#include "core/cp932.h"
#include "panel_test_fixture.h"
#include "site/chain_estimate.h"
#include "ui/command_ids.h"
#include "ui/panels/dlg_log_window.h"
#include "ui/panels/status_log.h"

using namespace sorvikan;
using namespace std::chrono_literals;

namespace {

class LogWindowTest : public ::testing::Test, public test::PanelFixture {
protected:
    LogWindowTest() {
        // Fixing the clock makes every line start with the same timestamp prefix, which the checks
        // below compare exactly.
        m_clock->set(std::chrono::system_clock::from_time_t(
            *core::OleDate::fromParts(2007, 1, 2, 3, 4, 5).toTimeT()));
    }
    ui::DlgLogWindow& window() { return m_panels->logWindow(); }
    // A job's trace on a thread of its own, as the worker jobs run it.
    void traceOnWorker(const std::string& label, const std::string& operation, bool succeed) {
        // The shared_ptr is copied into the lambda, which keeps the log alive for the whole life
        // of the worker thread.
        std::shared_ptr<ui::StatusLog> log = m_panels->statusLog();
        std::thread worker([log, label, operation, succeed] {
            // The trace is created and destroyed inside the thread. A failed trace posts two
            // lines, a start line and an "NG" line. A successful one posts a single line, and an
            // empty label leaves out the bracketed tag.
            net::ActivityTrace trace(log.get(), label, operation);
            if (succeed) trace.setSucceeded();
        });
        worker.join();
    }
    // Operation names are given in cp932, not UTF-8, so they are converted first.
    static std::string engine(const char* utf8) { return core::cp932::fromUtf8(utf8); }
};

TEST_F(LogWindowTest, NothingIsPostedWhileLoggingIsOff) {
    open();
    EXPECT_FALSE(m_panels->statusLog()->isEnabled());
    traceOnWorker("x1", engine("商品情報取得"), false);
    // Logging is off by default, so the trace posts nothing at all.
    EXPECT_EQ(m_dispatcher.pendingCount(), 0u);
    EXPECT_TRUE(window().text().isEmpty());
}

TEST_F(LogWindowTest, WorkerLinesReachTheWindowOnlyThroughTheDispatcher) {
    open();
    window().enableBox().setChecked(true);
    ASSERT_TRUE(m_panels->statusLog()->isEnabled());
    traceOnWorker("x1", engine("商品情報取得"), false);
    traceOnWorker("", engine("ウォッチリスト取得"), true);
    // Nothing touched the window from the worker.
    EXPECT_TRUE(window().text().isEmpty());
    // Three lines are delivered: two for the failed x1 trace and one for the successful trace
    // without a label.
    EXPECT_EQ(m_dispatcher.runPending(), 3u);
    EXPECT_EQ(window().text(), QStringLiteral("2007/01/02 03:04:05:[x1]商品情報取得\n"
                                              "2007/01/02 03:04:05:[x1]商品情報取得 - NG\n"
                                              "2007/01/02 03:04:05:ウォッチリスト取得"));
    window().clearButton().click();
    EXPECT_TRUE(window().text().isEmpty());
    window().enableBox().setChecked(false);
    EXPECT_FALSE(m_panels->statusLog()->isEnabled());
}

TEST_F(LogWindowTest, ShowsHowLongABidTakesAndLogsWhenThatMoves) {
    bidding::DocumentJobsServices services;
    services.clock = m_clock;
    bidding::DocumentJobs jobs(m_doc, m_dispatcher, services);
    m_context.jobs = &jobs;
    open();
    EXPECT_EQ(window().chainEstimate(), QStringLiteral("入札手順の推定所要時間：まだ計測なし"));
    window().enableBox().setChecked(true);

    const std::string host = jobs.bids().jobSetup().site.itemPageHost();
    // Twenty chains of 300 ms each make the estimate show 320 ms.
    for (int i = 0; i < 20; ++i) jobs.bids().chainEstimate().noteChain(host, 300ms);
    m_panels->refreshChainEstimate();
    const QString shown =
        QStringLiteral("入札手順の推定所要時間：320 ms（%1）").arg(QString::fromStdString(host));
    EXPECT_EQ(window().chainEstimate(), shown);
    // A change in the estimate logs exactly one line, through the dispatcher like the worker
    // lines.
    EXPECT_EQ(m_dispatcher.runPending(), 1u);
    EXPECT_EQ(window().text(), QStringLiteral("2007/01/02 03:04:05:") + shown);
    // Unmoved, nothing more is logged.
    m_panels->refreshChainEstimate();
    EXPECT_EQ(m_dispatcher.runPending(), 0u);
    // The window is destroyed while jobs still exists, and the context pointer is cleared before
    // jobs goes out of scope.
    m_window.reset();
    m_context.jobs = nullptr;
}

TEST_F(LogWindowTest, ClosingStopsLoggingAndDropsLinesStillOnTheirWay) {
    open();
    std::shared_ptr<ui::StatusLog> log = m_panels->statusLog();
    window().enableBox().setChecked(true);
    traceOnWorker("x2", engine("入札"), true);
    m_window.reset();
    EXPECT_FALSE(log->isEnabled());
    // The posted line arrives after the window is gone: it is dropped.
    EXPECT_EQ(m_dispatcher.runPending(), 1u);
    EXPECT_EQ(m_settings.getInt("DlgLogWindow", "WndShowCmd", -1), 0);
}

TEST_F(LogWindowTest, CommandTogglesTheWindowAndItsShowingIsRemembered) {
    open();
    m_window->show();
    ui::CommandTable& commands = m_window->commands();
    EXPECT_FALSE(window().isVisible());
    commands.trigger(ui::cmd::StatusWindow);
    EXPECT_TRUE(window().isVisible());
    commands.updateAll();
    EXPECT_TRUE(commands.action(ui::cmd::StatusWindow)->isChecked());
    // Showing ticks the box as the flag stands.
    EXPECT_FALSE(window().enableBox().isChecked());
    window().setGeometry(60, 70, 500, 300);
    m_window.reset();
    // A window left shown stores a show state of 5, and the stored width is its right edge minus
    // its left edge.
    EXPECT_EQ(m_settings.getInt("DlgLogWindow", "WndShowCmd", -1), 5);
    EXPECT_EQ(m_settings.getInt("DlgLogWindow", "WndPosRight", 0) -
                  m_settings.getInt("DlgLogWindow", "WndPosLeft", 0),
              500);

    // Left shown, it shows again at the next start.
    open();
    m_window->show();
    EXPECT_TRUE(window().isVisible());
    m_window->commands().trigger(ui::cmd::StatusWindow);
    EXPECT_FALSE(window().isVisible());
}

}  // namespace
