#pragma once

// Paths the page families share: where one family's page points at another's.

#include <string_view>

namespace sorvikan::sim {

// Item pages on the item-page hosts: this prefix followed by the auction id.
inline constexpr std::string_view kItemPagePath = "/jp/auction/";
// The bid form of an item page posts here, on the host that served the page.
inline constexpr std::string_view kBidFormPath = "/jp/config/placebid";
// The item page's watch-list link: on MyStatusHost, with the query "aID=" and the auction id.
inline constexpr std::string_view kWatchAddPath = "/jp/config/watchlist_add";
// Pictures on the picture hosts.
inline constexpr std::string_view kPicturePath = "/i/";
inline constexpr std::string_view kOutsidePicturePath = "/p/";
inline constexpr std::string_view kSpacerPath = "/img/space.gif";
inline constexpr std::string_view kZoomIconPath = "/img/zooma_link.gif";

}  // namespace sorvikan::sim
