#pragma once

// Bidding in two steps, as a browser does it: the item page's bid form posts to the preview,
// which answers with a confirmation form; that form's post places the bid and answers the final
// page. Both steps need a signed-in account, and both are recorded with their arrival times
// whatever becomes of them.

#include <optional>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

// Where the preview's confirmation form posts, on the same host.
inline constexpr std::string_view kBidPlacePath = "/jp/config/placebid_commit";

// The item page's bid form challenge is good for this long, and for one preview.
inline constexpr WallMicros kBidChallengeLifetime = 3600LL * kMicrosPerSecond;
// A preview must be confirmed within this time.
inline constexpr WallMicros kBidConfirmLifetime = 30LL * 60 * kMicrosPerSecond;

// A whole amount of yen or a quantity as a form sends it: decimal digits only, up to
// 999,999,999; nullopt for anything else (signs, spaces, fractions, overlong numbers).
std::optional<int> parseFormNumber(std::string_view text);

// A bid type as the bid form may carry it: 1 to 16 letters, digits or underscores.
bool isBidType(std::string_view text);

}  // namespace sorvikan::sim
