#pragma once

// The auction page as the browser pane shows it from the list, without asking the site again:
// the site's header table gone, the site's colours swapped for the program's, and a base
// address so that the page's relative links and pictures still reach the auction's server.
// An excluded auction shows core::AucItem::excludedPage() instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvikan::site {

// page is code page 932; pageUrl is the item's page prefix ("http://host/jp/auction/").
std::string prepareDisplayPage(std::string_view page, std::string_view pageUrl);

// The same in two steps: the page's rewriting, which needs only the page and so runs on the
// job's thread where the page was read, and the base address, which only the item knows, on
// the owner thread.
struct DisplayPageDraft {
    std::string html;
    // Where the base element goes; npos for a page without a head.
    std::size_t baseAt = std::string::npos;
};
DisplayPageDraft draftDisplayPage(std::string_view page);
std::string finishDisplayPage(DisplayPageDraft draft, std::string_view pageUrl);

}  // namespace sorvikan::site
