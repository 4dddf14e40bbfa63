#include "tools/site_time_meter.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "core/text_table.h"

namespace sorvikan::tools {

namespace {

using namespace std::chrono;
using TimePoint = core::Clock::TimePoint;

std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// What one answer allows of the offset: the page (or header) shows the whole second in which
// the server answered, somewhere between sending and receiving.
struct Bounds {
    nanoseconds low;
    nanoseconds high;
};

Bounds boundsOf(TimePoint shownSecond, TimePoint sent, TimePoint received) {
    return {shownSecond - received, shownSecond + seconds(1) - sent};
}

}  // namespace

std::optional<TimePoint> parseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
    const auto day = digits(text, 5, 2);
    const auto year = digits(text, 12, 4);
    const auto hour = digits(text, 17, 2);
    const auto minute = digits(text, 20, 2);
    const auto second = digits(text, 23, 2);
    if (month == kMonths.end() || !day || !year || !hour || !minute || !second || *day < 1 ||
        *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = *year - 1900;
    tm.tm_mon = static_cast<int>(month - kMonths.begin());
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    const std::time_t t = ::timegm(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return system_clock::from_time_t(t);
}

TimePoint pageMoment(const UtcTimeOfDay& utc, TimePoint near) {
    const auto day = floor<days>(near);
    TimePoint moment = day + hours(utc.hour) + minutes(utc.minute) + seconds(utc.second);
    if (moment - near > hours(12)) moment -= days(1);
    if (near - moment > hours(12)) moment += days(1);
    return moment;
}

SiteTimeReading measureSiteTime(
    TimePageSource& page, core::Clock& machine, const SiteTimeMeterOptions& options,
    const std::function<void(std::chrono::microseconds)>& firstEstimate) {
    SiteTimeReading out;
    Bounds known{};
    std::vector<Bounds> dates;
    nanoseconds roundTrip{0};
    TimePoint lastShown{};

    // One reading; false (with out saying why) when it failed. A reading that fails spoils the
    // measurement: half an answer is no answer.
    const auto take = [&]() {
        std::string error;
        const TimePoint sent = machine.now();
        const std::optional<std::string> text = page.fetch(error);
        const TimePoint received = machine.now();
        if (!text) {
            out.verdict = SiteTimeReading::Verdict::Failed;
            out.message = std::move(error);
            return false;
        }
        const std::optional<UtcTimeOfDay> utc = readTimePage(*text);
        if (!utc) {
            out.verdict = SiteTimeReading::Verdict::Failed;
            out.message = core::text(core::TextId::ClockServerChanged);
            return false;
        }
        roundTrip = received - sent;
        const TimePoint middle = sent + roundTrip / 2;
        lastShown = pageMoment(*utc, middle);
        const Bounds reading = boundsOf(lastShown, sent, received);
        // A reading outside what the earlier ones allow means the site's clock was set
        // meanwhile: start again from it.
        if (out.readings == 0 || reading.low > known.high || reading.high < known.low)
            known = reading;
        else
            known = Bounds{std::max(known.low, reading.low), std::min(known.high, reading.high)};
        ++out.readings;
        if (auto date = parseHttpDate(page.answerDate())) {
            dates.push_back(boundsOf(*date, sent, received));
            out.dateOffset = duration_cast<microseconds>(*date + milliseconds(500) - middle);
        }
        return true;
    };
    const auto estimate = [&] { return (known.low + known.high) / 2; };
    // Of what the readings allow, the least correction: a machine clock that agrees with the
    // site's as far as the readings can tell is taken as right, rather than moved by their
    // noise (most machines and sites keep good time; a bid then keeps to it exactly).
    const auto least = [&] { return std::clamp(nanoseconds(0), known.low, known.high); };
    const auto judge = [&](nanoseconds offset) {
        if (offset > options.wild || -offset > options.wild) return SiteTimeReading::Verdict::Wild;
        for (const Bounds& date : dates)
            if (offset < date.low - options.dateTolerance ||
                offset > date.high + options.dateTolerance)
                return SiteTimeReading::Verdict::DateDisagrees;
        return SiteTimeReading::Verdict::Trusted;
    };

    if (!take()) return out;
    const bool believable = judge(estimate()) == SiteTimeReading::Verdict::Trusted;
    if (believable && firstEstimate) firstEstimate(duration_cast<microseconds>(least()));
    // A page that far off is believed no further: no need to pin it down.
    for (int round = 0;
         believable && round < options.rounds && known.high - known.low > 2 * options.enough;
         ++round) {
        // Readings spread over what is still unknown, timed so that their answers are made
        // around the moment the estimate says the site's next second begins: the last one
        // before it and the first one after pin it down to their spacing. A reading takes a
        // round trip, so they are no closer than that.
        const nanoseconds width = known.high - known.low;
        const nanoseconds spacing =
            std::max(width / (options.perRound + 1), roundTrip + milliseconds(1));
        const int count =
            std::clamp(static_cast<int>(width / spacing) - 1, 1, std::max(options.perRound, 1));
        const nanoseconds step = width / (count + 1);
        const nanoseconds aim = estimate();
        const TimePoint earliest = machine.now() + width / 2 + roundTrip / 2 + milliseconds(1);
        const auto turnSecond = ceil<seconds>(earliest + aim);
        const TimePoint turn = turnSecond - aim;
        for (int j = 1; j <= count; ++j) {
            if (!machine.sleepUntil(turn - width / 2 + j * step - roundTrip / 2)) {
                out.verdict = SiteTimeReading::Verdict::Cancelled;
                return out;
            }
            if (!take()) return out;
            // Past the turn the rest of the round can tell nothing more.
            if (lastShown >= turnSecond) break;
        }
    }
    out.offset = duration_cast<microseconds>(least());
    out.uncertainty = duration_cast<microseconds>((known.high - known.low) / 2);
    out.verdict = judge(least());
    return out;
}

}  // namespace sorvikan::tools
