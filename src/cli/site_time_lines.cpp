/*
 * Turns SiteTimeKeeper reports into terminal lines about the site's clock. lines() is called once
 * per report and keeps two pieces of state: m_shown, the last offset it printed or kept, and
 * m_first, which is true until the first report that is not a clock step. A step of the machine's
 * clock always gets a line. An untrusted reading gets a line with its reason. A trusted reading
 * gets a line only on the first report or when it has moved more than kNotableMove from m_shown.
 * Offset counts are treated as microseconds throughout.
 */
#include "cli/site_time_lines.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/cp932.h"

namespace sorvikan::cli {

namespace {

using Verdict = tools::SiteTimeReading::Verdict;
using Offset = tools::SiteTimeKeeper::Offset;

// Divides the count by 1e6 to get seconds; the format sets the sign and the precision. For
// example, 30012000 with "%+.3f" gives "+30.012".
std::string seconds(Offset offset, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, static_cast<double>(offset.count()) / 1e6);
    return text;
}

}  // namespace

std::string SiteTimeLines::whyNotTrusted(const tools::SiteTimeReading& reading) {
    switch (reading.verdict) {
        case Verdict::Failed:
            return core::cp932::toUtf8(reading.message);
        case Verdict::Wild:
            return "it is " + seconds(reading.offset, "%+.0f") +
                   " s from this machine's clock, more than an hour";
        case Verdict::DateDisagrees:
            return "its time (" + seconds(reading.offset, "%+.1f") +
                   " s) disagrees with the Date header of its answer (" +
                   seconds(reading.dateOffset.value_or(Offset{0}), "%+.0f") + " s)";
        // Any other verdict gets no reason text.
        default:
            return {};
    }
}

std::string SiteTimeLines::offsetText(Offset offset) {
    return seconds(offset, "%+.3f") + " s";
}

std::vector<std::string> SiteTimeLines::lines(const tools::SiteTimeKeeper::Report& report) {
    std::vector<std::string> out;
    // A step report is handled on its own, and the reading it carries is not looked at.
    if (report.step) {
        const Offset step = std::chrono::duration_cast<Offset>(report.step->step);
        std::string line = "site clock: this machine's clock was stepped by " + offsetText(step);
        if (report.after) {
            line += "; the site's time did not move: " + offsetText(*report.after) +
                    " from this machine's clock now";
            // After a step, the offset that was kept becomes the shown one, so the next trusted
            // reading is compared with it.
            m_shown = report.after;
        } else {
            line += "; bids keep to this machine's clock until the site's time is measured";
        }
        out.push_back(line + "; measuring it again");
        if (report.after) warn(*report.after, out);
        return out;
    }
    // The first flag is cleared by the first report that is not a step, even when that report is
    // cancelled or untrusted.
    const bool first = std::exchange(m_first, false);
    const tools::SiteTimeReading& reading = report.reading;
    if (reading.verdict == Verdict::Cancelled) return out;
    if (!reading.trusted()) {
        std::string line = "site clock: the time page is not trusted: " + whyNotTrusted(reading);
        line += report.after ? "; keeping " + offsetText(*report.after)
                             : "; bids keep to this machine's clock";
        out.push_back(std::move(line));
        return out;
    }
    const Offset offset = *report.after;
    // A move counts when nothing has been shown yet or when it exceeds kNotableMove. For example,
    // with +30.012 s shown, a new +30.080 s differs by 68000 µs, which is under 100000, so no line
    // follows after the first report.
    const bool moved = !m_shown || std::abs((offset - *m_shown).count()) >
                                       std::chrono::microseconds(kNotableMove).count();
    if (!first && !moved) return out;
    std::string line = "site clock: " + offsetText(offset) + " from this machine's clock (±" +
                       seconds(reading.uncertainty, "%.3f") + " s)";
    if (m_shown) line += ", was " + offsetText(*m_shown);
    line += "; bids keep to the site's time";
    out.push_back(std::move(line));
    m_shown = offset;
    warn(offset, out);
    return out;
}

void SiteTimeLines::warn(Offset offset, std::vector<std::string>& out) {
    // A positive offset means the site's time is ahead, so the machine's clock is reported as
    // behind; a negative one is reported as ahead.
    if (std::abs(offset.count()) > std::chrono::microseconds(kWarnBeyond).count())
        out.push_back("WARNING: this machine's clock is " +
                      seconds(Offset(std::abs(offset.count())), "%.1f") +
                      (offset.count() > 0 ? " s behind" : " s ahead of") +
                      " the site's. Bids still keep to the site's time; to set the clock, run "
                      "`sorvikan-cli clock --set` with the right to set it (or press 時刻合わせ "
                      "in the desktop program)");
}

}  // namespace sorvikan::cli
