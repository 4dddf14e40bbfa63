// The desktop program's bid watch: which notifications real job ends raise, the bid log, the
// help menu's folder entry, the tray's next bid and the sleep inhibitor, through their seams.

#include "bidding/bid_notifications.h"

#include <QAction>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/desktop_bid_watch.h"
#include "bid_window_fixture.h"
#include "core/text_table.h"
#include "gui_test_support.h"
#include "ui/command_ids.h"
#include "ui/qt_text.h"

namespace sorvikan {
namespace {

// Shared by both recording seams, so a test sees every raised notification and whether sleep is
// being held.
struct Recorded {
    std::vector<bidding::Notification> raised;
    bool held = false;
};

class RecordingNotifier : public bidding::Notifier {
public:
    explicit RecordingNotifier(Recorded& r) : m_r(r) {}
    void notify(const bidding::Notification& n) override { m_r.raised.push_back(n); }

private:
    Recorded& m_r;
};

class RecordingInhibitor : public bidding::SleepInhibitor {
public:
    explicit RecordingInhibitor(Recorded& r) : m_r(r) {}
    // Grants the hold at once through the answer callback, with no error.
    void acquire(const std::string&, Answer answer) override { answer(m_r.held = true, {}); }
    void release() override { m_r.held = false; }

private:
    Recorded& m_r;
};

class BidNotificationsTest : public guitest::BidWindowFixture {
protected:
    // The window opens first. The watch is then built on references to that window, the clock, the
    // settings and the job runner, and writes its log to logFile().
    void start() {
        open(true);  // jobs go to a closed loopback port: every exchange fails at once
        m_doc.restoreAccount("taro", "secret");
        m_watch = std::make_unique<app::DesktopBidWatch>(
            *m_window, m_doc, *m_clock, m_settings, m_jobs.get(),
            app::DesktopBidWatchParts{logFile(), std::make_unique<RecordingNotifier>(m_recorded),
                                      std::make_unique<RecordingInhibitor>(m_recorded), nullptr});
    }
    // The watch is destroyed first because it holds the window and the job runner it was built on;
    // then the window goes, then the jobs.
    ~BidNotificationsTest() override {
        m_watch.reset();
        m_window.reset();
        m_jobs.reset();
    }
    std::filesystem::path logFile() const { return tempFolder() / "data" / "bids.log"; }
    // Reads the whole log file as one string; a missing file gives an empty string.
    std::string log() const {
        std::ifstream in(logFile());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& n : m_recorded.raised) out.push_back(n.title);
        return out;
    }
    bool jobsIdle() { return m_jobs->activeJobs() == 0; }

    Recorded m_recorded;
    std::unique_ptr<app::DesktopBidWatch> m_watch;
};

// Notification titles come from the core text table, so the expectations follow its wording.
const std::string kLoginFailed(core::text(core::TextId::LoginFailed));
const std::string kBidFailed(core::text(core::TextId::NotifyBidFailed));

TEST_F(BidNotificationsTest, AFailedLoginAndAFailedBidAreRaisedAndLogged) {
    start();
    core::AucItem* item = add("x100", core::OleDate::fromParts(2026, 12, 17, 12, 20, 0));
    // A 5,000 yen bid 60 s before the 12:20 end. The first tick then tries to log in, which fails
    // and raises the first notification.
    item->setReservation(60, 5000);
    m_window->tick();
    ASSERT_TRUE(test::waitUntil([&] { return jobsIdle() && !m_recorded.raised.empty(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{kLoginFailed});

    // Bidding at once also fails, and raises an urgent bid-failure notification whose body names
    // the item's title.
    m_jobs->bids().BidNow({item});
    ASSERT_TRUE(test::waitUntil([&] { return jobsIdle() && m_recorded.raised.size() == 2; }));
    EXPECT_EQ(titles(), (std::vector<std::string>{kLoginFailed, kBidFailed}));
    EXPECT_NE(m_recorded.raised[1].body.find("title x100"), std::string::npos);
    EXPECT_TRUE(m_recorded.raised[1].urgent);
    m_window->tick();

    const std::string text = log();
    // Log fields are separated by two spaces. The login line has "-" in its id column because no
    // auction is involved.
    EXPECT_NE(text.find("x100  armed  5,000 yen  title x100"), std::string::npos) << text;
    EXPECT_NE(text.find("-  login failed"), std::string::npos) << text;
    EXPECT_NE(text.find("x100  started  5,000 yen"), std::string::npos) << text;
    EXPECT_NE(text.find("x100  failed  5,000 yen  ("), std::string::npos) << text;
}

TEST_F(BidNotificationsTest, SwitchedOffInTheOptionsNothingIsRaisedButTheLogGoesOn) {
    // Switched off before the watch is built.
    bidding::setNotificationsOn(m_settings, false);
    start();
    core::AucItem* item = add("x200", core::OleDate::fromParts(2026, 12, 17, 12, 20, 0));
    item->setReservation(60, 5000);
    m_window->tick();
    m_jobs->bids().BidNow({item});
    ASSERT_TRUE(
        test::waitUntil([&] { return jobsIdle() && item->BidValue == core::BidStatus::Failed; }));
    EXPECT_TRUE(m_recorded.raised.empty());
    EXPECT_NE(log().find("x200  failed"), std::string::npos) << log();
}

TEST_F(BidNotificationsTest, TheTrayNamesTheNextBidAndTheMachineStaysAwakeForIt) {
    start();
    EXPECT_EQ(m_watch->toolTip(), ui::fromEngine(core::text(core::TextId::TrayNoBid)));
    core::AucItem* later = add("x300", core::OleDate::fromParts(2026, 12, 17, 15, 0, 0));
    later->setReservation(60, 7000);
    // No login job for this test.
    m_doc.setLoginState(core::LoginPhase::LoggedIn, std::nullopt, m_clock->nowLocal());
    m_window->tick();
    EXPECT_FALSE(m_recorded.held);  // three hours away
    // The tooltip shows the bid moment, 60 s before the 15:00 end, and the amount grouped by
    // thousands.
    EXPECT_TRUE(m_watch->toolTip().contains(QStringLiteral("12/17 14:59:00")));
    EXPECT_TRUE(m_watch->toolTip().contains(QStringLiteral("7,000")));

    core::AucItem* soon = add("x301", core::OleDate::fromParts(2026, 12, 17, 12, 25, 0));
    // This bid falls at 12:23, well before the other one, so the tooltip now names it and sleep is
    // held.
    soon->setReservation(120, 6000);
    m_window->tick();
    EXPECT_TRUE(m_recorded.held);
    EXPECT_TRUE(m_watch->toolTip().contains(QStringLiteral("title x301")));
}

TEST_F(BidNotificationsTest, TheHelpMenuOpensTheLogFolder) {
    start();
    QUrl opened;
    // The opener is injected, so the test records the folder URL instead of opening a file
    // browser.
    app::installBidLogCommand(m_window->commands(), logFile(),
                              [&](const QUrl& url) { opened = url; });
    m_window->commands().updateAll();
    ASSERT_TRUE(m_window->commands().action(ui::cmd::OpenBidLogFolder)->isEnabled());
    trigger(ui::cmd::OpenBidLogFolder);
    EXPECT_EQ(opened,
              QUrl::fromLocalFile(QString::fromStdString(logFile().parent_path().string())));
    // After the command runs, the log's folder exists on disk.
    EXPECT_TRUE(std::filesystem::is_directory(logFile().parent_path()));

    // No data folder: no log, and the entry is off.
    app::installBidLogCommand(m_window->commands(), {}, [&](const QUrl& url) { opened = url; });
    m_window->commands().updateAll();
    EXPECT_FALSE(m_window->commands().action(ui::cmd::OpenBidLogFolder)->isEnabled());
}

}  // namespace
}  // namespace sorvikan
