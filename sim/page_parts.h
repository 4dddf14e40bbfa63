#pragma once

// Pieces the list, seller, history and report pages share: links that carry text, reading text
// a browser sent in a query or form, numbers taken from a query, and how lists show an auction.

#include <optional>
#include <string>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

// Every byte but ASCII letters, digits and "-._~" as %XX, so any text survives in a link.
std::string percentEncode(std::string_view bytes);

// Query or form text as UTF-8. A browser sends it in the page's code (EUC-JP) unless the query
// names another with ei ("UTF-8", "Shift_JIS"); pure ASCII needs no hint. nullopt when the
// bytes are not text in that code.
std::optional<std::string> decodeQueryText(std::string_view bytes, std::string_view encoding);

// A whole decimal number from a query; fallback when it is missing, not a number or out of
// [low, high].
int queryNumber(std::string_view text, int fallback, int low, int high);

// At most maxBytes of UTF-8 text, never cutting a character in two.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

// How long an auction still runs as a list shows it: "3日", "5時間", "12分", "40秒", "終了".
std::string timeLeftText(WallMicros now, const Auction& auction);

// The seller's rating as lists show it next to the id: "12" or "新規".
std::string sellerRatingText(const Seller* seller);

}  // namespace sorvikan::sim
