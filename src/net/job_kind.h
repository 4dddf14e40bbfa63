#pragma once

#include <cstdint>
#include <string_view>

namespace sorvikan::net {

// The numbers are part of how jobs are ordered and compared; keep them.
enum class JobKind : std::int32_t {
    AucItem = 0,
    Thumbnail = 1,
    BidForItem = 2,  // also the bid test
    WatchListAdd = 3,
    WatchListGet = 4,
    SearchResult = 5,
    PersonInfo = 6,
    BidHistory = 7,
    ViolationReport = 8,
    Login = 9,
    VersionCheck = 10,
};

// Which completion the owner thread receives for a scheduled job; None for the kinds that only
// dialogs run.
enum class JobEnd { None, AucItem, Thumbnail, BidForItem, Login, PersonInfo };

constexpr JobEnd endOf(JobKind kind) {
    switch (kind) {
        case JobKind::AucItem:
            return JobEnd::AucItem;
        case JobKind::Thumbnail:
            return JobEnd::Thumbnail;
        case JobKind::BidForItem:
            return JobEnd::BidForItem;
        case JobKind::PersonInfo:
            return JobEnd::PersonInfo;
        case JobKind::Login:
            return JobEnd::Login;
        default:
            return JobEnd::None;
    }
}

// Waiting logins go first so that bids behind them find the account signed in; bids go ahead
// of every refresh because their moment will not wait.
constexpr int queuePriority(JobKind kind) {
    switch (kind) {
        case JobKind::Login:
            return 2;
        case JobKind::BidForItem:
            return 1;
        default:
            return 0;
    }
}

// The operation text a job of this kind writes to the activity log (CP932); empty for kinds that
// write none.
std::string_view activityName(JobKind kind);

}  // namespace sorvikan::net
