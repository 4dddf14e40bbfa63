#pragma once

// The signed-in user's status page and watch list. The list shows the running auctions a page
// at a time with links to the next page; the item page's link adds an auction to it.

#include <cstddef>
#include <string>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

// On the user's status host: the status page, the watch list pages, removing entries (adding
// is kWatchAddPath of site_paths.h, the item page's link).
inline constexpr std::string_view kMyStatusPath = "/jp/show/mystatus";
inline constexpr std::string_view kWatchListPath = "/jp/show/watchlist";
inline constexpr std::string_view kWatchListRemovePath = "/jp/config/watchlist_remove";

inline constexpr std::size_t kWatchListPageSize = 20;
// An account keeps at most this many auctions on its watch list.
inline constexpr std::size_t kWatchListLimit = 1000;

// How long until the end, the way the watch list writes it: "2日", "5時間", "12分", "終了".
std::string timeLeftText(WallMicros endTime, WallMicros now);

}  // namespace sorvikan::sim
