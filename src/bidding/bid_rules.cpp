/*
 * Turns date-times into whole seconds and judges reservations, post-end refreshes and group win
 * limits on those seconds.
 */
#include "bidding/bid_rules.h"

#include <cmath>

#include "core/auc_item.h"
#include "core/group.h"

namespace sorvikan::bidding {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Beyond the years 100 and 9999 the format holds no date.
constexpr double kLargestDays = 3'000'000.0;

}  // namespace

std::optional<std::int64_t> wholeSeconds(core::OleDate date) {
    if (!date.isValid()) return std::nullopt;
    const double value = date.value();
    // The bound keeps the day count times 86400 and the rounding well inside a 64-bit integer.
    if (!std::isfinite(value) || std::fabs(value) > kLargestDays) return std::nullopt;
    // For -1.25, days is -1 and the fraction is 0.25, giving -86400 + 21600 = -64800; for 2.5, 2 ×
    // 86400 + 43200 = 216000.
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    return static_cast<std::int64_t>(days) * 86400 + std::llround(fraction * kSecondsPerDay);
}

bool IsBidDue(const core::AucItem& item, core::OleDate now) {
    return IsBidDueAt(item, wholeSeconds(now));
}

bool IsBidDueAt(const core::AucItem& item, std::optional<std::int64_t> at) {
    if (item.BidPrice == 0 || item.BidPrice < item.CurrentPrice) return false;
    if (core::bidSettled(item.BidValue)) return false;
    if (!at) return false;
    const auto end = wholeSeconds(item.EndTime);
    if (!end) return false;
    // With an end of 1000 and BidTime 30, it is due at any second from 970 to 1000; a negative
    // BidTime leaves no second due.
    return *at <= *end && *at >= *end - item.BidTime;
}

bool NeedsPostEndRefresh(const core::AucItem& item, core::OleDate now) {
    return NeedsPostEndRefreshAt(item, wholeSeconds(now));
}

bool NeedsPostEndRefreshAt(const core::AucItem& item, std::optional<std::int64_t> at) {
    if (item.BidPrice == 0) return false;
    if (core::runningOrFailed(item.AucItemValue)) return false;
    if (item.Ended != 0) return false;
    // Without a present moment, or with an unknown end, the auction is refreshed rather than left
    // waiting.
    if (!at) return true;
    const auto end = wholeSeconds(item.EndTime);
    const bool beforeEnd = end && *at <= *end;
    return !beforeEnd;
}

bool GroupAllowsBid(const core::AucItem& item, std::string_view userId) {
    const core::Group* group = item.group();
    // No group, or a MaxWins of zero or less, sets no limit.
    if (!group || group->MaxWins <= 0) return true;
    std::int64_t won = 0;
    for (std::size_t i = 0; i < group->referrerCount(); ++i) {
        const core::AucItem* other = group->referrer(i);
        if (!other || other == &item) continue;
        if (other->HighestBidder.empty() || other->HighestBidder != userId) continue;
        // With MaxWins 2, one ended win and one lead not counted as won give 1, so the bid is
        // allowed.
        if (other->Ended != 0 || group->CountLeadingAsWon != 0) ++won;
    }
    return won < group->MaxWins;
}

}  // namespace sorvikan::bidding
