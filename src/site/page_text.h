#pragma once

// Text shaping and number and date reading for values taken out of the site's pages. All text
// is code page 932; functions that step through it never split a double-byte character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ole_date.h"

namespace sorvikan::site {

// Without the characters " \t\r\n" at either end.
std::string_view TrimSpace(std::string_view text);

// Keeps at most n consecutive copies of the one-byte character c.
std::string CollapseRuns(std::string_view text, char c, std::size_t n);

// At most n bytes; a double-byte character that the cut would split is dropped whole.
std::string_view TruncateBytes(std::string_view text, std::size_t n);

// "&nbsp;" and the full-width space become one space each, runs of spaces become one, and the
// result is cut to 1000 bytes.
std::string NormalizeText(std::string_view text);

// Only when the text holds "円": the leading number once every "," and "円" is gone (0 when
// there is none), and true. Otherwise value keeps what the caller put there, and false.
bool ParseYen(std::string_view text, std::int32_t& value);

// The leading number once every "," is gone; 0 when there is none.
std::int32_t ParseCount(std::string_view text);

// A date as the site writes it, "1月 5日 22時 30分": month, day, hour and minute, the year
// chosen from `now` so that a date just across the new year lands in the right one. False,
// with out untouched, when fewer than four numbers are given or they make no date.
bool ParseSiteDate(std::string_view text, core::OleDate& out, core::OleDate now);

// Form encoding as the site expects it: ASCII letters, digits, '/' and '.' stay, white space
// becomes '+', every other byte (both bytes of a double-byte character too) becomes %XX.
std::string UrlEncode(std::string_view text);

}  // namespace sorvikan::site
