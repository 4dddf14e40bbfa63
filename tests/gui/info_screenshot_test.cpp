// Pictures of the information dialogs for review, written only when SORVIKAN_SHOTS_DIR names a
// folder (run under Xvfb); the dialogs are filled as a user would see them.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>

#include "core/memory_settings.h"
#include "gui_test_support.h"
#include "info_test_support.h"
#include "tools/version_check.h"
#include "ui/bidding/progress_window.h"
#include "ui/info/dlg_bid_hist_detail.h"
#include "ui/info/dlg_check_whooper.h"
#include "ui/info/version_dialogs.h"
#include "ui/qt_text.h"

namespace sorvikan::infotest {
namespace {

// Two histories built in memory: the first holds one entry of each kind (start, bid, automatic
// bid, cancel, buy-now) and names a winner, the second only a start and one bid with no winner
// set.
std::vector<site::BidHistory> sampleHistories() {
    std::vector<site::BidHistory> histories(2);
    const core::OleDate start = core::OleDate::fromParts(2026, 12, 14, 21, 5, 0);
    // Each entry is placed the given minutes after the common start, turned into seconds for
    // addSeconds; 600 minutes lands ten hours later.
    auto entry = [&](int minutes, std::int32_t type, const char* bidder, std::int32_t amount) {
        site::BidHistoryEntry e;
        e.time = start.addSeconds(minutes * 60);
        e.type = type;
        e.bidder = bidder;
        e.amount = amount;
        return e;
    };
    histories[0].Title = ui::toEngine(QStringLiteral("見本の商品 カメラ用レンズ"));
    histories[0].winner = "someone_else";
    histories[0].add(entry(0, site::BidHistoryEntry::Start, "", 10000));
    histories[0].add(entry(600, site::BidHistoryEntry::Bid, "taro_1970", 12000));
    histories[0].add(entry(601, site::BidHistoryEntry::AutoBid, "someone_else", 12500));
    histories[0].add(entry(900, site::BidHistoryEntry::Bid, "taro_1970", 15000));
    histories[0].add(entry(901, site::BidHistoryEntry::AutoBid, "someone_else", 15500));
    histories[0].add(entry(1200, site::BidHistoryEntry::Cancel, "hanako", 0));
    histories[0].add(entry(1300, site::BidHistoryEntry::BuyNow, "someone_else", 30000));
    histories[1].Title = ui::toEngine(QStringLiteral("二つ目の商品"));
    histories[1].add(entry(0, site::BidHistoryEntry::Start, "", 500));
    histories[1].add(entry(30, site::BidHistoryEntry::Bid, "taro_1970", 800));
    return histories;
}

class InfoScreenshot : public ::testing::Test {
protected:
    // An empty folder name skips the test; mkpath creates the folder along with any missing
    // parents.
    void SetUp() override {
        m_dir = sorvikan::test::screenshotFolder();
        if (m_dir.isEmpty()) GTEST_SKIP() << "SORVIKAN_SHOTS_DIR not set";
        ASSERT_TRUE(QDir().mkpath(m_dir));
    }
    // Shows the widget and runs the event loop a few times so layout and painting are done before
    // the grab; a failed save is reported with the file name while the other pictures are still
    // taken.
    void shoot(QWidget& widget, const QString& name) {
        widget.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(QDir(m_dir).filePath(name), "PNG")) << name.toStdString();
    }

    QString m_dir;
    core::MemorySettings m_settings;
};

TEST_F(InfoScreenshot, Dialogs) {
    {
        // Each dialog lives in its own block and is destroyed before the next is built.
        ui::DlgBidHistDetail dialog(sampleHistories(), m_settings);
        // Row 3 is selected so the picture shows the selection colours.
        dialog.table().selectRow(3);
        shoot(dialog, QStringLiteral("bid_history.png"));
    }
    {
        ui::DlgCheckWhooper dialog(sampleHistories(), m_settings);
        shoot(dialog, QStringLiteral("bidder_analysis.png"));
    }
    // Home link given to the version and about dialogs; their open callbacks do nothing, so
    // clicking a link opens nothing.
    const QUrl home(QStringLiteral("http://product.sorvikan.test/"));
    {
        // Here the latest version is newer than the running one; the next block passes an empty
        // latest version instead.
        ui::DlgCheckLatestVersion dialog(tools::compareVersions("2.82", "2.90"), home,
                                         [](const QUrl&) {});
        shoot(dialog, QStringLiteral("version_newer.png"));
    }
    {
        ui::DlgCheckLatestVersion dialog(tools::compareVersions("2.82", ""), home,
                                         [](const QUrl&) {});
        shoot(dialog, QStringLiteral("version_unknown.png"));
    }
    {
        ui::DlgAbout dialog(QStringLiteral("!!クォルバ!!ソルビカン Version 2.82"), home,
                            [](const QUrl&) {});
        shoot(dialog, QStringLiteral("about.png"));
    }
    {
        // No parent; one step of three is shown as done.
        ui::ProgressWindow progress(nullptr, m_settings);
        progress.setRange(3);
        progress.setPosition(1);
        progress.setText("1/3");
        shoot(progress, QStringLiteral("progress.png"));
    }
}

}  // namespace
}  // namespace sorvikan::infotest
