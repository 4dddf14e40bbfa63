#pragma once

// When a reservation fires, and when a reserved auction is refreshed after its end. Every time
// here is local time in whole seconds; a date-time that is not valid takes part in no
// comparison.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::bidding {

// The date-time as whole seconds on one continuous scale (the date format counts the fraction
// of days before its origin forwards from midnight); nullopt unless valid and within the
// format's years.
std::optional<std::int64_t> wholeSeconds(core::OleDate date);

// The reservation is inside its window: from EndTime − BidTime up to EndTime, both included,
// with an amount not overtaken by the current price and a status that may fire (0 or 3). An
// auction whose end time is unknown is never bid on; NeedsPostEndRefresh fetches it instead.
bool IsBidDue(const core::AucItem& item, core::OleDate now);
// The same with the present moment already in whole seconds, for a walk over many auctions.
bool IsBidDueAt(const core::AucItem& item, std::optional<std::int64_t> nowSeconds);

// A reserved auction whose end time has passed (or is unknown) and that the site has not yet
// reported ended, with no refresh running and none that failed.
bool NeedsPostEndRefresh(const core::AucItem& item, core::OleDate now);
bool NeedsPostEndRefreshAt(const core::AucItem& item, std::optional<std::int64_t> nowSeconds);

// The item's group has room for another win: the other auctions of the group that the user has
// won (or leads, when the group counts leading as won) are fewer than its MaxWins.
bool GroupAllowsBid(const core::AucItem& item, std::string_view userId);

}  // namespace sorvikan::bidding
