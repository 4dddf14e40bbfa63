#pragma once

// The status of the jobs that work on an auction or a seller. The bid status is stored in the
// auction list file, so every number here is fixed.

#include <cstdint>

namespace sorvikan::core {

// The item-information, thumbnail and seller-information jobs.
enum class JobStatus : std::int32_t {
    None = 0,     // no job yet
    Running = 1,  // created and not ended
    Done = 2,
    Failed = 3,  // the message says why
};

enum class BidStatus : std::int32_t {
    None = 0,  // nothing tried yet (or a reservation was set or cancelled since)
    Running = 1,
    Placed = 2,  // the site took the bid; the refreshed highest bidder tells who leads
    Failed = 3,  // the message says why; the reservation may fire again
    WinLimitReached = 4,
    // The confirmation was sent but its answer could not be read: the site may have taken the
    // bid, so nothing is sent again until a refresh of the auction decides.
    OutcomeUnknown = 5,
    Stopped = 6,  // the user stopped the bid; inert until the reservation is set again
    // The site refused the bid for a reason a retry with the same amount cannot change (the
    // auction ended, the amount is too low); the message holds the site's text.
    Refused = 7,
    Outbid = 8,  // taken, and the refresh shows another bidder at or above the amount
    Won = 9,     // taken, and the refresh shows the auction ended with the user leading
};

// Only a reservation that has not been tried, or whose last try failed in a way a retry can
// mend, may fire. Every other status, including numbers a newer program stored that this one
// does not know, keeps the reservation from firing.
constexpr bool bidMayFire(BidStatus status) {
    return status == BidStatus::None || status == BidStatus::Failed;
}

constexpr bool bidSettled(BidStatus status) {
    return !bidMayFire(status);
}

// A bid in flight, or one the site took or may have taken.
constexpr bool bidUnderWayOrPlaced(BidStatus status) {
    return status == BidStatus::Running || status == BidStatus::Placed ||
           status == BidStatus::OutcomeUnknown || status == BidStatus::Outbid ||
           status == BidStatus::Won;
}

// A bid in flight, or one whose fate the next refresh decides.
constexpr bool bidUndecided(BidStatus status) {
    return status == BidStatus::Running || status == BidStatus::OutcomeUnknown;
}

// A job under way, or a failure the user has not yet dealt with.
constexpr bool runningOrFailed(JobStatus status) {
    return status == JobStatus::Running || status == JobStatus::Failed;
}

}  // namespace sorvikan::core
