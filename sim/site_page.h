#pragma once

// What every page family needs to answer: pages are written in UTF-8 and leave as EUC-JP, and
// the site's own ways of writing prices, counts and times.

#include <httplib.h>

#include <string>
#include <string_view>

#include "sim/site_state.h"

namespace sorvikan::sim {

// UTF-8 to EUC-JP in the variant the site speaks (with the vendor rows, so "①" and both wave
// dashes survive); a character it cannot hold becomes "?".
std::string toEucJp(std::string_view utf8);

// Answers with an HTML page written in UTF-8, sent as EUC-JP.
void sendPage(httplib::Response& response, std::string_view utf8Html, int status = 200);
// Answers with a page that must stay UTF-8 (pages a reader takes as they come).
void sendUtf8(httplib::Response& response, std::string_view text, std::string_view contentType,
              int status = 200);
// A 302 answer pointing at location.
void sendRedirect(httplib::Response& response, const std::string& location);

// A short page for addresses the site does not serve.
std::string notFoundPage();

// &, <, >, " and ' written as entities, the last as the character reference &#39;.
std::string htmlEscape(std::string_view text);

// 1234567 as "1,234,567" (negative numbers keep their sign).
std::string withCommas(long long value);
// 1200 as "1,200円".
std::string yenText(long long value);

// The site's way of writing a moment, in the local time zone: "12月 24日 21時 5分".
std::string siteDateText(WallMicros time);
// The moment as an HTTP Date header gives it ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string httpDate(WallMicros time);

}  // namespace sorvikan::sim
