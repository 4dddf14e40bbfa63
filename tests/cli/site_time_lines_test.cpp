/*
 * Feeds a sequence of site-clock reports to one SiteTimeLines printer and checks how many lines
 * each report yields and which text fragments appear. The helpers build reports: measured for an
 * ordinary reading with a fixed uncertainty, stepped for a step of the machine's clock. Because
 * the printer is reused, each step is judged against what earlier steps left shown, so the order
 * of the table matters.
 */
#include "cli/site_time_lines.h"

#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::cli {
namespace {

using namespace std::chrono_literals;
using Offset = tools::SiteTimeKeeper::Offset;
using Verdict = tools::SiteTimeReading::Verdict;

tools::SiteTimeKeeper::Report measured(Verdict verdict, Offset offset, std::optional<Offset> after,
                                       std::string message = {}) {
    tools::SiteTimeKeeper::Report report;
    report.reading.verdict = verdict;
    report.reading.offset = offset;
    // This 8 ms is what every measured line shows as ±0.008 s.
    report.reading.uncertainty = 8ms;
    report.reading.message = std::move(message);
    report.after = after;
    return report;
}

tools::SiteTimeKeeper::Report stepped(std::chrono::nanoseconds step, std::optional<Offset> before,
                                      std::optional<Offset> after) {
    tools::SiteTimeKeeper::Report report;
    report.occasion = tools::SiteTimeKeeper::Occasion::AfterStep;
    report.step = core::SiteTimeClock::MachineStep{step, before, after};
    // A step report carries a Cancelled reading alongside the step and the offsets before and
    // after it.
    report.reading.verdict = Verdict::Cancelled;
    report.before = before;
    report.after = after;
    return report;
}

// True when any line contains part as a substring.
bool has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// One run's measurements, in order: what each one prints.
TEST(SiteTimeLines, TheOffsetAtTheStartAndWhenItMovesAndEveryDoubt) {
    struct Step {
        const char* what;
        tools::SiteTimeKeeper::Report report;
        std::vector<const char*> shows;  // parts of lines, all to be there
        // Exact number of lines the report must yield; zero means the report prints nothing.
        std::size_t lines;
    } steps[] = {
        {"the start: shown, even when small",
         measured(Verdict::Trusted, 40ms, 40ms),
         {"site clock: +0.040 s from this machine's clock (±0.008 s)"},
         1},
        {"a move of less than a tenth of a second",
         measured(Verdict::Trusted, 120ms, 120ms),
         {},
         0},
        {"a move of more",
         measured(Verdict::Trusted, 160ms, 160ms),
         {"site clock: +0.160 s", "was +0.040 s"},
         1},
        {"over a second: the warning with the fix",
         measured(Verdict::Trusted, 30s, 30s),
         {"+30.000 s", "30.0 s behind the site's", "sorvikan-cli clock --set", "時刻合わせ"},
         2},
        {"a silent page keeps the last offset",
         measured(Verdict::Failed, 0s, 30s,
                  std::string(core::text(core::TextId::ClockServerSilent))),
         {"not trusted: 時刻合わせ用サーバーから応答がありませんでした。", "keeping +30.000 s"},
         1},
        {"a page hours off",
         measured(Verdict::Wild, 7200s, 30s),
         {"more than an hour", "keeping"},
         1},
        {"the machine ahead",
         measured(Verdict::Trusted, -2500ms, -2500ms),
         {"-2.500 s", "2.5 s ahead of the site's"},
         2},
        {"cut short by the end of the run", measured(Verdict::Cancelled, 0s, -2500ms), {}, 0},
        {"the machine's clock stepped back to the site's: told, without a warning",
         stepped(-2500ms, -2500ms, 0s),
         {"stepped by -2.500 s", "did not move: +0.000 s from this machine's clock now",
          "measuring it again"},
         1},
        {"the measurement that follows finds what the step left: nothing to say",
         measured(Verdict::Trusted, 10ms, 10ms),
         {},
         0},
        {"stepped ten seconds ahead: the site is behind it now",
         stepped(10s, 0s, -10s),
         {"stepped by +10.000 s", "-10.000 s from this machine's clock now",
          "10.0 s ahead of the site's"},
         2},
    };
    // One printer runs through all steps: at 160 ms it says "was +0.040 s", so a move is measured
    // from the last offset shown; 160 − 40 = 120 ms passes the tenth of a second that 120 − 40 =
    // 80 ms did not.
    SiteTimeLines printer;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<std::string> lines = printer.lines(step.report);
        EXPECT_EQ(lines.size(), step.lines);
        for (const char* part : step.shows) EXPECT_TRUE(has(lines, part)) << part;
    }
    // Nothing ever believed: the machine's clock is bid by, and that is said.
    SiteTimeLines fresh;
    EXPECT_TRUE(has(fresh.lines(stepped(10s, std::nullopt, std::nullopt)),
                    "bids keep to this machine's clock until the site's time is measured"));
    // The same is said when a reading disagrees on the date and no offset was ever kept.
    EXPECT_TRUE(has(fresh.lines(measured(Verdict::DateDisagrees, 50s, std::nullopt)),
                    "bids keep to this machine's clock"));
}

}  // namespace
}  // namespace sorvikan::cli
