#pragma once

// The frame of the site's pages beside the item page (sign-in, bidding, watch list, lists,
// sellers, bid histories, reports): the head with the page's code page and the footer a
// browser driver waits for before it reads a page.

#include <string>
#include <string_view>

namespace sorvikan::sim {

// The footer line; a page is complete for the browser driver once it shows this text.
inline constexpr std::string_view kCompletePageFooter =
    "Copyright (C) 2026 Yahoo Japan Corporation. All Rights Reserved.";

// A whole page in UTF-8 with the title and the body's HTML; extraHead goes into the head.
std::string accountPage(std::string_view title, std::string_view body,
                        std::string_view extraHead = {});

}  // namespace sorvikan::sim
