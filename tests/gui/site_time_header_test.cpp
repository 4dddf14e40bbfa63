// The site's time beside the main window's clock: measured off a time page on its own thread,
// shown with a warning when the machine's clock is far off, and untouched by the user setting
// the machine's clock.

#include <gtest/gtest.h>

#include <QLabel>
#include <atomic>
#include <ctime>

#include "app/desktop_site_time.h"
#include "app/qt_dispatcher.h"
#include "core/clock_pair.h"
#include "core/memory_settings.h"
#include "core/site_time_clock.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "gui_test_support.h"
#include "ui/main_window.h"
#include "ui/panels/status_log.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using namespace std::chrono_literals;

namespace {

std::string utcText(core::Clock::TimePoint at, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// A time page on a site whose clock runs `offset` from the machine's real one, or one that
// never answers.
class ShiftedTimePage : public tools::TimePageSource {
public:
    ShiftedTimePage(std::chrono::milliseconds offset, bool fails)
        : m_offset(offset), m_fails(fails) {}
    std::optional<std::string> fetch(std::string& error) override {
        if (m_fails) {
            error = std::string(core::text(core::TextId::ClockServerUnreachable));
            return std::nullopt;
        }
        const auto site = std::chrono::system_clock::now() + m_offset;
        m_date = utcText(site, "%a, %d %b %Y %H:%M:%S GMT");
        return "<PRE>" + utcText(site, "%Y-%m-%d %H:%M:%S") + " UTC</PRE>";
    }
    std::string answerDate() const override { return m_date; }

private:
    std::chrono::milliseconds m_offset;
    bool m_fails;
    std::string m_date;
};

// The number of seconds the header shows, from "サイト時刻：PC+30.01秒".
std::optional<double> shownOffset(const QString& text) {
    const QString mark = QStringLiteral("PC");
    const int at = text.indexOf(mark);
    if (at < 0) return std::nullopt;
    bool ok = false;
    const double value = text.mid(at + mark.size()).chopped(1).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

TEST(SiteTimeHeader, ShowsTheSitesOffsetAndWarnsWhenTheMachineIsFarOff) {
    struct Case {
        const char* what;
        std::chrono::milliseconds offset;
        bool fails;
        std::optional<QString> warningWord;  // none: no warning
    } cases[] = {
        {"machine half a minute behind", 30s, false, QStringLiteral("遅れています")},
        {"machine two minutes ahead", -120s, false, QStringLiteral("進んでいます")},
        {"machine a little ahead", -300ms, false, std::nullopt},
        {"time page silent", 0s, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::CVeltoDoc doc;
        core::MemorySettings settings;
        auto clock = std::make_shared<core::SiteTimeClock>(std::make_shared<core::SystemClock>());
        ui::MainWindow window(doc, clock, settings, nullptr);
        app::DesktopSiteTime siteTime(
            window, doc, *clock, std::make_unique<ShiftedTimePage>(c.offset, c.fails), nullptr);
        const QString unknown = ui::uiText(core::TextId::SiteTimeUnknown);
        EXPECT_EQ(window.siteTimeText(), unknown);
        const auto label = window.findChild<QLabel*>(QStringLiteral("siteTime"));
        ASSERT_NE(label, nullptr);
        if (c.fails) {
            // Nothing to show but that it is not known; the ticks still go on.
            for (int i = 0; i < 5; ++i) {
                window.tick();
                test::waitUntil([] { return false; }, 50ms);
            }
            EXPECT_EQ(window.siteTimeText(), unknown);
            EXPECT_FALSE(clock->trustedOffset().has_value());
            // The tip says why, and that the machine's clock is bid by.
            EXPECT_TRUE(label->toolTip().startsWith(ui::fromEngine(core::textf(
                core::TextId::SiteTimeNotTrustedPc,
                std::string(core::text(core::TextId::ClockServerUnreachable)).c_str()))))
                << label->toolTip().toStdString();
            continue;
        }
        // Ticks until the measurement has pinned the offset down (the first reading shows
        // sooner, to within a second).
        const double expected = static_cast<double>(c.offset.count()) / 1000.0;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                window.tick();
                const auto shown = shownOffset(window.siteTimeText());
                return shown && std::abs(*shown - expected) < 0.03;
            },
            20s))
            << window.siteTimeText().toStdString();
        if (c.warningWord) {
            EXPECT_TRUE(label->toolTip().contains(*c.warningWord))
                << label->toolTip().toStdString();
            EXPECT_TRUE(label->toolTip().contains(QStringLiteral("「時刻合わせ」")));
            EXPECT_FALSE(label->styleSheet().isEmpty());
        } else {
            EXPECT_EQ(label->toolTip(), ui::uiText(core::TextId::SiteTimeExplanation));
            EXPECT_TRUE(label->styleSheet().isEmpty());
        }
        // The user has the machine's clock set right (here only told so): the offset it had is
        // gone at once, not at the next measurement.
        siteTime.machineClockMoved(c.offset);
        const auto shown = shownOffset(window.siteTimeText());
        ASSERT_TRUE(shown.has_value()) << window.siteTimeText().toStdString();
        EXPECT_LT(std::abs(*shown), 0.03);
    }
}

}  // namespace

namespace {

// The machine's clock as the program reads it, stepped by the test: the real one is never set.
class SteppableClockPair : public core::ClockPair {
public:
    Reading read() const override {
        return {std::chrono::system_clock::now() + std::chrono::nanoseconds(step.load()),
                std::chrono::steady_clock::now().time_since_epoch()};
    }
    std::atomic<long long> step{0};
};

TEST(SiteTimeHeader, AStepOfTheMachinesClockLeavesTheSitesTimeAndIsLogged) {
    core::CVeltoDoc doc;
    core::MemorySettings settings;
    auto pairOwned = std::make_unique<SteppableClockPair>();
    SteppableClockPair& pair = *pairOwned;
    auto clock = std::make_shared<core::SiteTimeClock>(std::make_shared<core::SystemClock>(),
                                                       std::move(pairOwned));
    QObject owner;
    app::QtDispatcher dispatcher(&owner);
    std::shared_ptr<ui::StatusLog> log = ui::StatusLog::create(dispatcher, clock);
    log->setEnabled(true);
    QStringList lines;
    log->setTarget([&](const std::string& line) { lines << ui::fromEngine(line); });
    ui::MainWindow window(doc, clock, settings, nullptr);
    app::DesktopSiteTime siteTime(window, doc, *clock,
                                  std::make_unique<ShiftedTimePage>(30s, false), log);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            window.tick();
            const auto shown = shownOffset(window.siteTimeText());
            return shown && std::abs(*shown - 30.0) < 0.03;
        },
        20s))
        << window.siteTimeText().toStdString();
    const core::Clock::TimePoint before = clock->now();
    // NTP puts the machine's clock ten seconds forward: the site's did not move.
    pair.step.store(std::chrono::nanoseconds(10s).count());
    window.tick();
    EXPECT_LT(std::chrono::abs(clock->now() - before), 1s);
    const auto shown = shownOffset(window.siteTimeText());
    ASSERT_TRUE(shown.has_value()) << window.siteTimeText().toStdString();
    EXPECT_LT(std::abs(*shown - 20.0), 0.03);
    const QString told =
        ui::fromEngine(core::textf(core::TextId::SiteTimeMachineStepped, "+10.000"));
    EXPECT_TRUE(test::waitUntil([&] { return lines.join(QString()).contains(told); }, 5s))
        << lines.join(QString()).toStdString();
}

}  // namespace
