#pragma once

// The JPEG cards the auction list shows instead of an item's own picture.

#include <string_view>

namespace sorvikan::site {

inline constexpr int kNoPictureCard = 106;       // the page had no picture to take
inline constexpr int kOutsidePictureCard = 107;  // the picture lies outside the site
inline constexpr int kExcludedCard = 108;        // drawn for excluded auctions

// The encoded card (65 x 48 pixels); empty for an unknown id.
std::string_view builtinPicture(int id);

}  // namespace sorvikan::site
