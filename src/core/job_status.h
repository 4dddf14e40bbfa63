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
    Placed = 2,  // the forms were submitted; the refreshed highest bidder tells who leads
    Failed = 3,  // the message says why; the reservation may fire again
    WinLimitReached = 4,
};

// Running, placed or stopped by the win limit: the reservation must not fire again.
constexpr bool bidSettled(BidStatus status) {
    return status == BidStatus::Running || status == BidStatus::Placed ||
           status == BidStatus::WinLimitReached;
}

// Running or placed: a bid is in flight or already submitted.
constexpr bool bidUnderWayOrPlaced(BidStatus status) {
    return status == BidStatus::Running || status == BidStatus::Placed;
}

// A job under way, or a failure the user has not yet dealt with.
constexpr bool runningOrFailed(JobStatus status) {
    return status == JobStatus::Running || status == JobStatus::Failed;
}

}  // namespace sorvikan::core
