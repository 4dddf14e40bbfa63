// The bid test against the stand-in site, run as its own program on a free loopback port.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bid_window_fixture.h"
#include "core/cp932.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::DialogRunner;
using json = nlohmann::json;

namespace {

constexpr const char* kUser = "sorvi_buyer1";
constexpr const char* kPassword = "gui-test-pass-7";

// sorvikan-site with its demo catalogue; stopped (by its own PID) when the object goes.
class StandInSite {
public:
    explicit StandInSite(const QString& folder) {
        const QString program = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("../sim/sorvikan-site"));
        if (!QFile::exists(program)) {
            m_error = QStringLiteral("build the stand-in site first: ") + program;
            return;
        }
        const QString config = QDir(folder).filePath(QStringLiteral("site.ini"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write ") + config;
            return;
        }
        file.write(QByteArray("[StandInUsers]\n") + kUser + "=" + kPassword + "\n");
        file.close();
        m_process.start(program,
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--config"), config});
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("the stand-in site did not start");
            return;
        }
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        while (m_process.waitForReadyRead(10000)) {
            out += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                break;
            }
        }
        if (m_port == 0) {
            m_error = QStringLiteral("the stand-in site did not listen: ") + QString::fromUtf8(out);
            return;
        }
        m_config.connectTo = core::HostPort{"127.0.0.1", m_port};
        net::SessionOptions options;
        options.route = net::siteRoute(m_config);
        options.waitTimeout = std::chrono::seconds(5);
        m_session =
            std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
        m_client = std::make_unique<net::HttpClient>(*m_session, "control");
    }
    ~StandInSite() {
        m_client.reset();
        m_session.reset();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();  // SIGTERM to the PID this object started
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    const QString& error() const { return m_error; }
    const core::SiteConfig& config() const { return m_config; }

    json get(const std::string& command) {
        std::string bytes, error;
        if (!net::fetchBytesByGet(*m_client, m_config.itemPageHost(), "/_control/" + command, 80,
                                  bytes, error))
            return json();
        return json::parse(bytes, nullptr, false);
    }
    json post(const std::string& command, const json& body) {
        std::string bytes, error;
        if (!net::fetchBytesByPost(*m_client, m_config.itemPageHost(), "/_control/" + command, 80,
                                   body.dump(), bytes, error))
            return json();
        return json::parse(bytes, nullptr, false);
    }

private:
    QProcess m_process;
    QString m_error;
    int m_port = 0;
    core::SiteConfig m_config;
    std::unique_ptr<net::InternetSession> m_session;
    std::unique_ptr<net::HttpClient> m_client;
};

class BidTestRunTest : public guitest::BidWindowFixture {
protected:
    BidTestRunTest() { m_clock = std::make_shared<core::SystemClock>(); }
};

// Running auctions (an hour or more left) that the buyer may bid on, with an amount the site
// accepts and a known end ahead, so the scheduler's tick leaves them alone until a reservation
// says otherwise.
std::vector<core::AucItem*> biddableAuctions(StandInSite& site, core::CVeltoDoc& doc,
                                             const core::Clock& clock, std::size_t count) {
    std::vector<core::AucItem*> items;
    const json auctions = site.get("auctions");
    if (!auctions.contains("auctions")) return items;
    for (const json& a : auctions["auctions"]) {
        const int price = a.value("currentPrice", 0);
        const int amount = std::max(price, a.value("startPrice", 0)) + 2000;
        const int buyNow = a.value("buyNowPrice", 0);
        if (a.value("ended", true) || a.value("secondsLeft", 0) < 3600 ||
            a.value("seller", "") == kUser || (buyNow > 0 && buyNow <= amount))
            continue;
        const std::string id = a["id"].get<std::string>();
        auto item = doc.createAuction(
            core::AucItemCreation(id, 0, core::cp932::fromUtf8(a.value("title", ""))));
        item->CurrentPrice = price;
        item->BidPrice = amount;
        item->EndTime = clock.nowLocal().addSeconds(a.value("secondsLeft", 0));
        items.push_back(doc.insertAuction(std::move(item)));
        if (items.size() == count) break;
    }
    return items;
}

int occurrences(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

TEST_F(BidTestRunTest, CancelInTheSecondOfFiveShowsTheFirstPageAndStopsTheRest) {
    StandInSite site(m_temp.path());
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();

    std::vector<core::AucItem*> items = biddableAuctions(site, m_doc, *m_clock, 5);
    ASSERT_EQ(items.size(), 5u);

    m_doc.restoreAccount(kUser, kPassword);
    open(true, site.config());
    trigger(ui::cmd::Login);
    ASSERT_TRUE(test::waitUntil([&] { return m_doc.loginState() != core::LoginPhase::LoggingIn; }));
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);

    // The second auction's page is held by the site, so the cancel lands while its test runs.
    const json armed = site.post(
        "fault", {{"path", "/jp/auction/" + items[1]->AuctionId}, {"kind", "hang"}, {"count", 1}});
    ASSERT_TRUE(armed.value("ok", false)) << armed.dump();
    const auto secondHeld = [&] {
        const json faults = site.get("faults");
        for (const json& rule : faults.value("faults", json::array()))
            if (rule.value("count", 0) > 0) return false;
        return faults.contains("faults");
    };

    bool mainDisabledMeanwhile = false;
    QString barRange;
    QTimer presser;
    presser.setInterval(50);
    QObject::connect(&presser, &QTimer::timeout, &presser, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = dynamic_cast<ui::ProgressWindow*>(widget);
            if (!progress || !progress->isVisible() || !secondHeld()) continue;
            mainDisabledMeanwhile = !m_window->isEnabled();
            barRange = QString::number(progress->bar().maximum());
            progress->cancelButton().click();
            presser.stop();
        }
    });
    presser.start();

    QString shown;
    bool fileWhileOpen = false;
    std::filesystem::path file;
    bool mainEnabledAfter = false;
    DialogRunner::setNextAction([&](QDialog& dialog) {
        auto& result = static_cast<ui::DlgHtmlResult&>(dialog);
        EXPECT_EQ(result.windowTitle(), QStringLiteral("処理結果"));
        shown = result.shownText();
        file = result.file();
        fileWhileOpen = std::filesystem::is_regular_file(file);
        mainEnabledAfter = m_window->isEnabled();
        dialog.accept();
    });
    select(items);
    trigger(ui::cmd::BidTest);
    presser.stop();
    site.post("faults/clear", json::object());

    EXPECT_TRUE(mainDisabledMeanwhile);
    EXPECT_EQ(barRange, QStringLiteral("50"));
    EXPECT_TRUE(mainEnabledAfter);
    ASSERT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgHtmlResult")});
    EXPECT_TRUE(fileWhileOpen);
    EXPECT_EQ(file.filename(), "result.html");
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));  // gone with the window

    // The first auction: its heading and the site's preview page. The other four: stopped.
    EXPECT_EQ(occurrences(shown, QStringLiteral("入札の確認")), 1) << shown.toStdString();
    EXPECT_EQ(occurrences(shown, QStringLiteral("処理中断")), 4) << shown.toStdString();
    int previous = -1;
    for (const core::AucItem* item : items) {
        const int at =
            static_cast<int>(shown.indexOf(QString::fromStdString(item->AuctionId + " - ")));
        EXPECT_GT(at, previous) << item->AuctionId;
        previous = at;
    }
    const int firstStop = static_cast<int>(shown.indexOf(QStringLiteral("処理中断")));
    EXPECT_LT(shown.indexOf(QStringLiteral("入札の確認")), firstStop);
    EXPECT_GT(firstStop, shown.indexOf(QString::fromStdString(items[1]->AuctionId + " - ")));
    EXPECT_TRUE(shown.contains(ui::fromEngine(items[0]->Title)));

    // A test changes no auction and places no bid.
    for (const core::AucItem* item : items) EXPECT_EQ(item->BidValue, core::BidStatus::None);
    // The progress window left its position for the next one.
    EXPECT_NE(m_settings.getInt(ui::ProgressWindow::kSection, "PosLeft", -99999), -99999);
}

// A reservation falls due while the bid test waits for a page the site holds back: the tick runs
// in the batch's wait, and the bid reaches the site within its second.
TEST_F(BidTestRunTest, AReservationDueWhileTheBatchWaitsIsBidInItsSecond) {
    StandInSite site(m_temp.path());
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    const std::vector<core::AucItem*> items = biddableAuctions(site, m_doc, *m_clock, 2);
    ASSERT_EQ(items.size(), 2u);
    core::AucItem& reserved = *items[0];
    core::AucItem& tested = *items[1];

    m_doc.restoreAccount(kUser, kPassword);
    open(true, site.config());
    trigger(ui::cmd::Login);
    ASSERT_TRUE(test::waitUntil([&] { return m_doc.loginState() != core::LoginPhase::LoggingIn; }));
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);

    // The tested auction's page comes 4.5 s late (past the due second, and inside the program's
    // 5 s wait for an answer); the reservation is due 3 s from now.
    const json armed = site.post("fault", {{"path", "/jp/auction/" + tested.AuctionId},
                                           {"kind", "delay"},
                                           {"delayMs", 4500},
                                           {"count", 1}});
    ASSERT_TRUE(armed.value("ok", false)) << armed.dump();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::time_t due = now + 3;
    const std::time_t end = *reserved.EndTime.toTimeT();
    reserved.EndTime = core::OleDate::fromTimeT(end);
    reserved.BidTime = static_cast<std::int32_t>(end - due);

    DialogRunner::setNextAction([](QDialog& dialog) { dialog.accept(); });
    select({&tested});
    trigger(ui::cmd::BidTest);
    ASSERT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgHtmlResult")});
    ASSERT_TRUE(test::waitUntil([&] { return reserved.BidValue != core::BidStatus::Running; }));
    EXPECT_EQ(reserved.BidValue, core::BidStatus::Placed) << core::cp932::toUtf8(reserved.BidMsg);

    const long long dueMicros = static_cast<long long>(due) * 1000000;
    long long placed = -1;
    for (const json& bid : site.get("bids?auction=" + reserved.AuctionId).value("bids", json()))
        if (bid.value("stage", "") == "place" && bid.value("accepted", false))
            placed = bid.value("arrivalWallMicros", 0LL);
    long long preview = -1;
    for (const json& bid : site.get("bids?auction=" + tested.AuctionId).value("bids", json()))
        if (bid.value("stage", "") == "preview") preview = bid.value("arrivalWallMicros", 0LL);
    // The batch was still waiting when the due second had passed.
    EXPECT_GE(preview, dueMicros + 1000000);
    ASSERT_GE(placed, 0) << "the site took no bid";
    // Held for its moment, the final request reaches the site at the second itself: a few ms
    // early at most.
    EXPECT_GE(placed, dueMicros - 100000);
    EXPECT_LT(placed, dueMicros + 1000000)
        << "the bid came " << (placed - dueMicros) / 1000 << " ms into its second or later";
    std::printf("bid arrived %lld ms into its due second\n", (placed - dueMicros) / 1000);
}

// While the batch waits in its loop, the program stays modal: another batch does not start, and
// the main window's close box stops the batch instead of ending the program under a running job.
TEST_F(BidTestRunTest, WhileTheBatchWaitsNoCommandRunsAndCloseStopsTheBatch) {
    StandInSite site(m_temp.path());
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    const std::vector<core::AucItem*> items = biddableAuctions(site, m_doc, *m_clock, 2);
    ASSERT_EQ(items.size(), 2u);
    m_doc.restoreAccount(kUser, kPassword);
    open(true, site.config());
    m_window->show();
    trigger(ui::cmd::Login);
    ASSERT_TRUE(test::waitUntil([&] { return m_doc.loginState() != core::LoginPhase::LoggingIn; }));
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);
    const json armed = site.post(
        "fault", {{"path", "/jp/auction/" + items[0]->AuctionId}, {"kind", "hang"}, {"count", 1}});
    ASSERT_TRUE(armed.value("ok", false)) << armed.dump();

    int progressWindows = -1;
    bool closed = true;
    bool visibleAfterClose = false;
    QTimer inside;
    inside.setInterval(50);
    QObject::connect(&inside, &QTimer::timeout, &inside, [&] {
        const json faults = site.get("faults");
        bool held = faults.contains("faults");
        for (const json& rule : faults.value("faults", json::array()))
            held = held && rule.value("count", 0) == 0;
        if (!held) return;
        inside.stop();
        trigger(ui::cmd::BidTest);  // refused: a second window would be counted here
        progressWindows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<ui::ProgressWindow*>(widget) && widget->isVisible()) ++progressWindows;
        closed = m_window->close();
        visibleAfterClose = m_window->isVisible();
    });
    inside.start();
    QString shown;
    DialogRunner::setNextAction([&](QDialog& dialog) {
        shown = static_cast<ui::DlgHtmlResult&>(dialog).shownText();
        dialog.accept();
    });
    select(items);
    trigger(ui::cmd::BidTest);
    inside.stop();
    site.post("faults/clear", json::object());

    EXPECT_EQ(progressWindows, 1);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(m_window->isEnabled());
    // The close stopped the batch at the held auction: both are reported stopped.
    ASSERT_EQ(DialogRunner::opened(), QStringList{QStringLiteral("DlgHtmlResult")});
    EXPECT_EQ(occurrences(shown, QStringLiteral("処理中断")), 2) << shown.toStdString();
}

}  // namespace

namespace {

// 全ての通信を中止 while a reservation's bid is under way (its preview page held back by the
// site): nothing more reaches the site for it, and the reservation stays stopped.
TEST_F(BidTestRunTest, StopAllWhileAReservationBidsSendsNothingAndLeavesItStopped) {
    StandInSite site(m_temp.path());
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    const std::vector<core::AucItem*> items = biddableAuctions(site, m_doc, *m_clock, 1);
    ASSERT_EQ(items.size(), 1u);
    core::AucItem& reserved = *items[0];
    m_doc.restoreAccount(kUser, kPassword);
    open(true, site.config());
    trigger(ui::cmd::Login);
    ASSERT_TRUE(test::waitUntil([&] { return m_doc.loginState() != core::LoginPhase::LoggingIn; }));
    ASSERT_EQ(m_doc.loginState(), core::LoginPhase::LoggedIn);

    const json armed =
        site.post("fault", {{"path", "/jp/config/placebid"}, {"kind", "delay"}, {"delayMs", 2000}});
    ASSERT_TRUE(armed.value("ok", false)) << armed.dump();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::time_t end = *reserved.EndTime.toTimeT();
    reserved.BidTime = static_cast<std::int32_t>(end - (now + 2));

    ASSERT_TRUE(test::waitUntil([&] { return reserved.BidValue == core::BidStatus::Running; }));
    // Inside the preview's wait.
    QEventLoop inside;
    QTimer::singleShot(300, &inside, &QEventLoop::quit);
    inside.exec();
    trigger(ui::cmd::StopAll);
    site.post("faults/clear", json::object());
    // Long enough for a bid that was not stopped to reach the site.
    QEventLoop wait;
    QTimer::singleShot(4000, &wait, &QEventLoop::quit);
    wait.exec();

    int places = 0;
    for (const json& bid : site.get("bids?auction=" + reserved.AuctionId).value("bids", json()))
        if (bid.value("stage", "") == "place") ++places;
    EXPECT_EQ(places, 0);
    EXPECT_EQ(reserved.BidValue, core::BidStatus::Stopped) << core::cp932::toUtf8(reserved.BidMsg);
    EXPECT_EQ(reserved.BidPrice > 0, true) << "the amount stays";
}

}  // namespace
