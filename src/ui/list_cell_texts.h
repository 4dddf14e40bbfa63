#pragma once

// The texts of the auction list's cells, as CP932 engine text. Kept free of Qt so that each
// rule can be checked on its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::ui {

std::string thousands(std::int32_t value);
// Empty for 0.
std::string priceText(std::int32_t value);
std::string endDateText(const core::OleDate& end, int style);
std::string timeLeftText(const core::OleDate& end, const core::OleDate& now, int style);
// Whole seconds from a to b, rounded to the nearest second.
long long secondsBetween(const core::OleDate& a, const core::OleDate& b);
bool hasEnded(const core::AucItem& item, const core::OleDate& now);

std::string ratingText(const core::AucItem& item);
std::string currentPriceText(const core::AucItem& item);
// The "(即)" mark before the number (one- and two-line layouts) or after it.
std::string buyNowText(const core::AucItem& item, bool markBefore);
std::string highestBidderText(const core::AucItem& item, const core::OleDate& now);
std::string groupText(const core::AucItem& item);
std::string labelText(const core::AucItem& item, std::string_view labelName);

// 0 to 47 by the region's leading name, 9999 when none matches.
int regionNumber(std::string_view region);

// 0x00RRGGBB of the square left of the time-left text.
std::uint32_t urgencyColour(const core::OleDate& end, const core::OleDate& now);
// Share of bad ratings counts as high at 1 % or more.
bool hasPoorRating(const core::AucItem& item);
// A selected row's cell colours are lightened towards white.
std::uint32_t lightened(std::uint32_t rgb);

}  // namespace sorvikan::ui
