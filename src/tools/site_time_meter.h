#pragma once

// How far the site's clock is from the machine's, read off the time page. The page shows whole
// seconds, so one reading only says the offset lies within a second and a round trip; further
// readings, each timed so that it meets the site's clock where the estimate puts a change of
// second, halve that span until it is a few milliseconds wide. The Date header of each answer
// is a coarse second witness: a page that disagrees grossly with it is not believed.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "tools/clock_sync.h"

namespace sorvikan::tools {

// An HTTP date in the form servers send (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT");
// nullopt for anything else.
std::optional<core::Clock::TimePoint> parseHttpDate(std::string_view text);

// The moment, nearest to `near`, whose UTC time of day is the page's: the page shows no date.
core::Clock::TimePoint pageMoment(const UtcTimeOfDay& utc, core::Clock::TimePoint near);

struct SiteTimeMeterOptions {
    // After the first reading, rounds of readings at most, each at a change of the site's
    // second, and readings in a round at most: a round narrows what is known to the spacing
    // of its readings (down to about a round trip).
    int rounds = 3;
    int perRound = 7;
    // Enough once the offset is known to within this either way.
    std::chrono::milliseconds enough{10};
    // A page further off than this is not describing the site's clock.
    std::chrono::minutes wild{60};
    // How far the offset may lie outside what an answer's Date header allows; the header only
    // has to agree to within a few seconds (a server farm's clocks may differ a little).
    std::chrono::seconds dateTolerance{5};
};

struct SiteTimeReading {
    enum class Verdict {
        Trusted,
        Failed,         // no answer, or no time in it
        Wild,           // further off than a clock can sensibly be
        DateDisagrees,  // the answers' Date headers tell another time
        Cancelled,
    };
    Verdict verdict = Verdict::Failed;
    // Site time minus machine time: of what the readings allow, the value nearest none (so a
    // machine clock that agrees with the site's as far as they can tell is left as it is).
    // What they allow is a span twice the uncertainty wide. Meaningful for every verdict but
    // Failed and Cancelled.
    std::chrono::microseconds offset{0};
    std::chrono::microseconds uncertainty{0};
    // What the last Date header said of the offset (second resolution).
    std::optional<std::chrono::microseconds> dateOffset;
    int readings = 0;
    // Failed: why, for the user (CP932).
    std::string message;

    bool trusted() const { return verdict == Verdict::Trusted; }
};

// Reads the page a few times, waiting on the machine's clock between readings. A wait that the
// clock's interrupt ends gives Cancelled. When the first reading is believable (not wild, in
// agreement with its Date header), firstEstimate hears at once the smallest offset it allows
// (none, when the machine's clock may be right): to within a second, well before the readings
// that pin it down.
SiteTimeReading measureSiteTime(
    TimePageSource& page, core::Clock& machine, const SiteTimeMeterOptions& options = {},
    const std::function<void(std::chrono::microseconds)>& firstEstimate = {});

}  // namespace sorvikan::tools
