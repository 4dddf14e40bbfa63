#pragma once

#include <string>
#include <string_view>

namespace sorvikan::site {

// The address of the link whose text follows a marker, as the site's list and log pages name
// their next page and the item page its watch-list link: the marker is found without regard to
// case, and the last "<A HREF=\"" before its end opens the link. Entities in the address are
// decoded ("&amp;" is how a page writes "&" in a link). Empty when any step fails.
std::string markedLink(std::string_view page, std::string_view marker);

// Whether the page holds the text (case-sensitive, on character boundaries).
bool pageContains(std::string_view page, std::string_view text);

}  // namespace sorvikan::site
