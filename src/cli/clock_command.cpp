// clock: the offset between the public time page and the local clock; --set sets the clock.

#include <cstdio>
#include <ctime>
#include <ostream>

#include "cli/tool_commands.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/site_config.h"
#include "tools/clock_sync.h"

namespace sorvikan::cli {
namespace {

// Formats a clock reading in the machine's local zone as "YYYY-MM-DD HH:MM:SS"; those 19
// characters and the terminator fit the 32-byte buffer.
std::string localText(core::Clock::TimePoint time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void runClock(CliContext& context, const ParsedArgs& args) {
    if (!args.positional.empty()) fail("clock: takes no arguments (see sorvikan-cli --help)");
    std::vector<std::string> problems;
    const core::SiteConfig site = core::loadSiteConfig(context.settings, &problems);
    for (const std::string& p : problems)
        context.err << "sorvikan-cli: " << core::cp932::toUtf8(p) << '\n';

    tools::HttpTimePage page(site);
    core::SystemClock clock;
    tools::SystemZoneBias zone;
    // Without --set the page is only read and compared; with it, synchroniseClock also tries to
    // set the clock, and reading.clockSet tells whether it did.
    const bool set = args.has("set");
    const tools::ClockReading reading =
        set ? tools::synchroniseClock(page, clock, zone) : tools::readClock(page, clock, zone);
    // A failed reading stops the command before any line goes to the output stream.
    if (!reading.ok) fail("clock: " + core::cp932::toUtf8(reading.message));
    char utc[48];
    std::snprintf(utc, sizeof utc, "%02d:%02d:%02d", reading.utc.hour, reading.utc.minute,
                  reading.utc.second);
    char offset[32];
    // The offset count is divided by 1000 and shown as seconds with its sign and three decimals: a
    // count of -1250 prints as "-1.250".
    std::snprintf(offset, sizeof offset, "%+.3f",
                  static_cast<double>(reading.offset().count()) / 1000.0);
    context.out << "time page:   " << utc << " UTC\n"
                << "local clock: " << localText(reading.clockBefore) << '\n'
                << "page time:   " << localText(reading.target) << '\n'
                << "offset:      " << offset << " s\n";
    // With --set the four lines are printed even when setting failed, so the user still sees the
    // offset before the failure.
    if (!set) return;
    if (!reading.clockSet) fail("clock: " + core::cp932::toUtf8(reading.message));
    context.out << "the clock was set\n";
}

}  // namespace

CommandSpec clockCommand() {
    return {"clock", {{"set", false}}, runClock};
}

}  // namespace sorvikan::cli
