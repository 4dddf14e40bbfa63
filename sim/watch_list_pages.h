#pragma once

// The signed-in user's status page and watch list. The list shows the running auctions a page
// at a time with links to the next page; the item page's link adds an auction to it.

#include <cstddef>
#include <string>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

// On the user's status host: the status page, the watch list pages, removing entries.
inline constexpr std::string_view kMyStatusPath = "/jp/show/mystatus";
inline constexpr std::string_view kWatchListPath = "/jp/show/watchlist";
inline constexpr std::string_view kWatchListRemovePath = "/jp/config/watchlist_remove";
// On the item page's host, followed by "?aID=" and the auction: what the item page's
// ">ウォッチリストに追加<" link opens.
inline constexpr std::string_view kWatchListAddPath = "/jp/config/watchlist_add";

inline constexpr std::size_t kWatchListPageSize = 20;
// An account keeps at most this many auctions on its watch list.
inline constexpr std::size_t kWatchListLimit = 1000;

// The item page's registration link for an auction, relative to the item page's host.
std::string watchListAddTarget(std::string_view auctionId);

// How long until the end, the way the watch list writes it: "2日", "5時間", "12分", "終了".
std::string timeLeftText(WallMicros endTime, WallMicros now);

}  // namespace sorvikan::sim
