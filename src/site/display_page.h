#pragma once

// The auction page as the browser pane shows it from the list, without asking the site again:
// the site's header table gone, the site's colours swapped for the program's, and a base
// address so that the page's relative links and pictures still reach the auction's server.
// An excluded auction shows core::AucItem::excludedPage() instead.

#include <string>
#include <string_view>

namespace sorvikan::site {

// page is code page 932; pageUrl is the item's page prefix ("http://host/jp/auction/").
std::string prepareDisplayPage(std::string_view page, std::string_view pageUrl);

}  // namespace sorvikan::site
