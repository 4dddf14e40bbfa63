// The version check against the stand-in's version file, the about box and help: what each
// shows and which address it hands to the desktop's opener.

#include <QLabel>

#include "info_test_support.h"
#include "tools/version_check.h"
#include "ui/command_ids.h"
#include "ui/info/version_dialogs.h"
#include "ui/qt_text.h"

namespace sorvikan::infotest {
namespace {

// The home page address that the default site settings give. The version link, the about link and
// help all lead here.
const QUrl kHome(QStringLiteral("http://product.sorvikan.test/"));

class InfoVersion : public InfoFixture {};

TEST_F(InfoVersion, TheDialogComparesTheServersVersionWithTheRunningOne) {
    const QString running = QString::fromStdString(tools::runningVersionText());
    struct Case {
        std::string latest;
        QString shown;
        core::TextId message;
        bool highlighted;
    };
    const Case cases[] = {
        {"9.99", QStringLiteral("9.99"), core::TextId::NewVersionAvailable, true},
        // Any difference counts as a newer version, an older one on the server too.
        {"1.00", QStringLiteral("1.00"), core::TextId::NewVersionAvailable, true},
        {running.toStdString(), running, core::TextId::NoNewVersion, false},
        // A file without the value.
        {"", QStringLiteral("???"), core::TextId::VersionServerUnreachable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        // Each case starts its own site program whose catalogue holds only latestVersion; for
        // "9.99" the catalogue is {"latestVersion": "9.99"}.
        StandInSite stand(R"({"latestVersion": ")" + c.latest + R"("})");
        ASSERT_TRUE(stand.ok()) << stand.error();
        connect(stand.port());
        open();
        // Clears what open() may have recorded, so only this case's dialog and link are counted.
        ui::DialogRunner::clearOpened();
        opened.clear();
        bool checked = false;
        ui::DialogRunner::setNextAction([&](QDialog& dialog) {
            auto& version = dynamic_cast<ui::DlgCheckLatestVersion&>(dialog);
            EXPECT_EQ(version.windowTitle(), QStringLiteral("最新バージョン有無"));
            EXPECT_EQ(version.running().text(), running);
            EXPECT_EQ(version.latest().text(), c.shown);
            EXPECT_EQ(version.message().text(), ui::uiText(c.message));
            const QColor caption = version.runningCaption().palette().color(QPalette::WindowText);
            EXPECT_EQ(caption == ui::DlgCheckLatestVersion::highlightColour(), c.highlighted);
            // Activating the link must hand exactly one address, the home page, to the opener.
            emit version.link().linkActivated(version.link().text());
            checked = true;
        });
        window->commands().trigger(ui::cmd::VersionCheck);
        EXPECT_TRUE(checked);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].url, kHome);
        // The window goes before the next case builds a new one. The site program stops when stand
        // leaves scope at the end of the iteration.
        window.reset();
    }
}

TEST_F(InfoVersion, AFailedCheckShowsNothing) {
    connect(1);  // nothing listens on loopback port 1
    open();
    window->commands().trigger(ui::cmd::VersionCheck);
    // A failed fetch neither opens a dialog nor shows a message box.
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(InfoVersion, AboutBoxAndHelpLeadToTheHomePage) {
    open();
    QString title;
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        auto& about = dynamic_cast<ui::DlgAbout&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
        title = about.title().text();
        emit about.link().linkActivated(about.link().text());
    });
    window->commands().trigger(ui::cmd::About);
    EXPECT_EQ(title, QStringLiteral("!!クォルバ!!ソルビカン Version ") +
                         QString::fromStdString(tools::runningVersionText()));
    window->commands().trigger(ui::cmd::Help);
    // One address from the about link and one from help, both meant for the same window.
    ASSERT_EQ(opened.size(), 2u);
    for (const Opened& o : opened) {
        EXPECT_EQ(o.url, kHome);
        EXPECT_FALSE(o.newWindow);
    }
}

TEST_F(InfoVersion, TheHomePageFollowsTheProductServerSetting) {
    site.productServerHost = "www.example.test";
    open();
    window->commands().trigger(ui::cmd::Help);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, QUrl(QStringLiteral("http://www.example.test/")));
}

TEST_F(InfoVersion, TheDesktopInstallTakesOnEveryInformationCommand) {
    makeWindow();
    // The overload without ports must still give a handler to each listed command.
    ui::installInfoCommands(window->commands(), *window, *context);
    using namespace ui::cmd;
    for (int id : {BidHistory, BidderAnalysis, VersionCheck, About, Help, CompositePage,
                   OpenSellerRating, OpenSellerListing, SyncClock, DebugLog})
        EXPECT_TRUE(window->commands().hasHandler(id)) << id;
}

}  // namespace
}  // namespace sorvikan::infotest
