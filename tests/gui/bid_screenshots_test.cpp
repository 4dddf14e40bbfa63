// Pictures of the bid and account windows for a person to look at; run on request only:
//   SORVIKAN_SHOTS_DIR=/some/folder ./tests/gui_tests --gtest_also_run_disabled_tests
//       --gtest_filter='*RenderBidWindows*'

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include "bid_window_fixture.h"
#include "gui_test_support.h"
#include "ui/bidding/account_dialogs.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/bidding/reservation_dialogs.h"
#include "ui/qt_text.h"

using namespace sorvikan;

namespace {

// Adds to the bid window fixture a helper that shows a window, lets pending events run, and saves
// a grab as name.png in the folder given by screenshotFolder().
class BidScreenshots : public guitest::BidWindowFixture {
protected:
    // fit: shrink to the layout's size (the result window keeps its own).
    void shoot(QWidget& window, const char* name, bool fit = true) {
        window.show();
        // Only fitted windows shrink to their layout; the result window is shot at its own size.
        if (fit) window.adjustSize();
        // Pending layout and paint events run before the grab so the picture shows the finished
        // window.
        QCoreApplication::processEvents();
        const QString file =
            QDir(m_folder).filePath(QString::fromUtf8(name) + QStringLiteral(".png"));
        EXPECT_TRUE(window.grab().save(file, "PNG")) << file.toStdString();
        // Hidden again so windows do not stay on screen between shots.
        window.hide();
    }
    QString m_folder = sorvikan::test::screenshotFolder();
};

TEST_F(BidScreenshots, DISABLED_RenderBidWindows) {
    // Skipped rather than failed when no folder is given, since the test runs only on request.
    if (m_folder.isEmpty()) GTEST_SKIP() << "set SORVIKAN_SHOTS_DIR to a folder";
    QDir().mkpath(m_folder);
    core::AucItem* item =
        add("x123456789", core::OleDate::fromParts(2026, 12, 20, 21, 5, 0), 12345);
    item->HasReserve = 1;
    // HasReserve with a reservation fills every field of the reservation dialogs.
    item->setReservation(90, 20000);
    core::AucItem* other = add("y987654321", kNow.addSeconds(7200), 5000);

    ui::DlgBidReserves single(*item, m_settings, m_clock);
    shoot(single, "reserve_single");
    ui::DlgBidReserveMulti multi({item, other}, m_settings);
    shoot(multi, "reserve_multi");
    ui::DlgBidTimeAbs absolute(item->EndTime, 90, m_clock);
    shoot(absolute, "reserve_absolute");

    // Shown at step 2 of 5 to picture a run under way; the close afterwards also stores its
    // position in m_settings.
    ui::ProgressWindow progress(nullptr, m_settings);
    progress.open();
    progress.setRange(5);
    progress.setPosition(2);
    progress.setText("2/5");
    shoot(progress, "progress");
    progress.close();

    const std::string report = ui::toEngine(QStringLiteral(
        "<HTML><HEAD>\n<META http-equiv=\"Content-Type\" "
        "content=\"charset=Shift_JIS\"/>\n</HEAD><BODY>\n<TABLE BORDER>\n"
        "<TR BGCOLOR=\"#87CEFA\"><TD>\n<FONT SIZE=\"+1\"><B>\nx123456789 - "
        "古いカメラ</B></FONT>\n</TD></TR>\n"
        "<TR><TD>\n<H1>入札の確認</H1>\n<P>以下の内容で入札します。</P><BR><BR></TD></TR>\n"
        "<TR BGCOLOR=\"#87CEFA\"><TD>\n<FONT SIZE=\"+1\"><B>\ny987654321 - "
        "レンズ</B></FONT>\n</TD></TR>\n"
        "<TR><TD>\n処理中断<BR><BR></TD></TR>\n</TABLE></BODY></HTML>"));
    // The result window writes its file under tempFolder(), and false keeps its own size in the
    // picture.
    ui::DlgHtmlResult result(report, m_settings, tempFolder());
    shoot(result, "result", false);

    ui::DlgLoginFailed failed(QStringLiteral(
        "Yahoo!JAPAN ID又はパスワードが正しくありません。\nIDとパスワードをご確認ください。"));
    shoot(failed, "login_failed");
    ui::DlgEditUserId account(QStringLiteral("sorvi_buyer1"), QStringLiteral("secret"), m_settings);
    shoot(account, "account");
}

}  // namespace
