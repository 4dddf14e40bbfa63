// The clock synchronisation with a fake clock (never the machine's) and the traffic dump switch.

#include <QAction>
#include <QTemporaryDir>
#include <ctime>
#include <optional>

#include "core/text_table.h"
#include "info_test_support.h"
#include "net/traffic_dump.h"
#include "ui/command_ids.h"
#include "ui/qt_text.h"

namespace sorvikan::infotest {
namespace {

using core::OleDate;
using Clock = core::Clock;

// Builds a clock time point from calendar parts by way of OleDate::fromParts and its time_t
// conversion.
Clock::TimePoint localTime(int year, int month, int day, int hour, int minute, int second) {
    return std::chrono::system_clock::from_time_t(
        *OleDate::fromParts(year, month, day, hour, minute, second).toTimeT());
}

class InfoClock : public InfoFixture {
protected:
    // Every test begins with the fake clock at kBefore, the time the failing cases must leave
    // untouched.
    InfoClock() { clock->set(kBefore); }

    // Static inline so the one value serves both the constructor and the case table below; it is
    // 21:30:00 local time.
    static inline const Clock::TimePoint kBefore = localTime(2026, 12, 17, 21, 30, 0);
};

TEST_F(InfoClock, TheClockTakesThePagesTimeOrStaysWithTheReason) {
    // One row per outcome: the page text (nullopt means the page gives no answer), whether setting
    // the clock is refused, the clock expected afterwards and the single message expected, if any.
    struct Case {
        const char* name;
        std::optional<std::string> page;
        bool refuse;
        Clock::TimePoint after;
        std::optional<core::TextId> message;
    };
    // In the set case, with the nine-hour offset the midnight case names, 12:34:56 UTC becomes
    // 21:34:56 on the same day, four minutes and fifty-six seconds after kBefore.
    const Case cases[] = {
        {"set", "<html>12:34:56 UTC</html>", false, localTime(2026, 12, 17, 21, 34, 56),
         std::nullopt},
        // 15:00 UTC is midnight in Tokyo: hour 0 of a day, never 24.
        {"midnight", "15:00:07 UTC", false, localTime(2026, 12, 18, 0, 0, 7), std::nullopt},
        {"no answer", std::nullopt, false, kBefore, core::TextId::ClockServerUnreachable},
        {"page changed", "<html>no time here</html>", false, kBefore,
         core::TextId::ClockServerChanged},
        {"no right", "12:34:56 UTC", true, kBefore, core::TextId::ClockNotPermitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the clock, the refusal and the recorded messages are
        // reset before each; an empty reason lets setting succeed, while EPERM makes it fail and
        // leads to ClockNotPermitted.
        clock->set(kBefore);
        clock->refuseSetting(c.refuse ? "EPERM" : "");
        ui::MessageBox::clearShown();
        // The factory captures the case by reference and builds a FixedTimePage answering with
        // this case's page; it is assigned before open().
        timePage = [&c] {
            return std::make_unique<FixedTimePage>(
                c.page, std::string(core::text(core::TextId::ClockServerUnreachable)));
        };
        open();
        window->commands().trigger(ui::cmd::SyncClock);
        // Exact comparison: the failing cases must leave the clock at kBefore to the second.
        EXPECT_EQ(clock->now(), c.after);
        if (c.message)
            EXPECT_EQ(ui::MessageBox::shown(), QStringList{ui::uiText(*c.message)});
        else
            EXPECT_TRUE(ui::MessageBox::shown().isEmpty())
                << ui::MessageBox::shown().join(u'\n').toStdString();
        // Drops the window so the next case opens a fresh one with its own page factory.
        window.reset();
    }
}

TEST_F(InfoClock, TheStandInsTimePageSetsTheFakeClock) {
    StandInSite stand("{}");
    ASSERT_TRUE(stand.ok()) << stand.error();
    connect(stand.port());
    // Off by a few minutes on the right day; the stand-in tells the real UTC time.
    const auto realNow = std::chrono::system_clock::now();
    // Three minutes slow, so the test passes only if the sync really moves the clock.
    clock->set(realNow - std::chrono::minutes(3));
    // Minutes between local time and UTC with the sign flipped: tm_gmtoff counts seconds east of
    // UTC, so a zone nine hours ahead gives 32400 seconds and a bias of -540.
    zoneBias = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return static_cast<int>(-local.tm_gmtoff / 60);
    }();
    open();
    window->commands().trigger(ui::cmd::SyncClock);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty())
        << ui::MessageBox::shown().join(u'\n').toStdString();
    // Measured against the real time taken before the sync; five seconds either way allows for the
    // time the request itself takes.
    const auto offset = std::chrono::duration_cast<std::chrono::seconds>(clock->now() - realNow);
    EXPECT_LE(std::abs(offset.count()), 5) << offset.count();
}

TEST_F(InfoClock, DebugLogSwitchIsTickedStoredAndActsAtOnce) {
    QTemporaryDir dumps;
    ASSERT_TRUE(dumps.isValid());
    // The dump writes under a temporary folder that QTemporaryDir removes when the test ends.
    net::TrafficDump dump(std::filesystem::path(dumps.path().toStdString()));
    trafficDump = &dump;
    // Stored as on before the window opens, so the first checks show the window takes the switch
    // from the settings.
    settings.setInt("Option", "DebugLogFile", 1);
    open();
    QAction& action = *window->commands().action(ui::cmd::DebugLog);
    // Refresh the commands before reading the tick, here and after each trigger.
    window->commands().updateAll();
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(dump.enabled());

    window->commands().trigger(ui::cmd::DebugLog);
    window->commands().updateAll();
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(dump.enabled());
    // A default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(settings.getInt("Option", "DebugLogFile", -1), 0);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());

    // Turning it on warns of what it writes.
    window->commands().trigger(ui::cmd::DebugLog);
    window->commands().updateAll();
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(dump.enabled());
    EXPECT_EQ(settings.getInt("Option", "DebugLogFile", -1), 1);
    // Turning off showed nothing, so this single message comes from turning on.
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(ui::MessageBox::shown()[0].startsWith(QStringLiteral(
        "この機能を有効にすると、通信データがファイルに保存されるようになります。\n\n")));
}

}  // namespace
}  // namespace sorvikan::infotest
