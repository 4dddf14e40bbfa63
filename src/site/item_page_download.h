#pragma once

// Fetching an auction's page for the item-information and thumbnail jobs: the numbered page
// server the auction last came from, then the plain item-page host, learning the server from
// where that one redirects.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/item_page_fetch.h"
#include "core/site_config.h"

namespace sorvikan::net {
class HttpClient;
}

namespace sorvikan::site {

struct ItemPageDownload {
    core::FetchStatus status = core::FetchStatus::Failed;
    // What the auction learns: 0 and empty change nothing.
    std::int32_t serverNumber = 0;
    std::string pagePrefix;
    std::string page;   // code page 932, when the fetch succeeded
    std::string error;  // the user's text, when it failed
};

ItemPageDownload downloadItemPage(net::HttpClient& client, const core::SiteConfig& site,
                                  std::string_view auctionId, std::int32_t serverNumber);

}  // namespace sorvikan::site
