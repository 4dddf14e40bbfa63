#pragma once

// The order in which an auction's item page is fetched: the numbered page server the auction
// last came from, then the plain item-page host, learning the server from where that one
// redirects. The item-information and thumbnail jobs share it; they supply the request.

#include <functional>
#include <string>
#include <string_view>

#include "core/site_config.h"

namespace sorvikan::core {

enum class FetchStatus { Succeeded, Failed, Cancelled };

struct PageRequestResult {
    FetchStatus status = FetchStatus::Failed;
    std::string finalAddress;  // after redirections; read only when the request succeeded
};

// Requests "http://" + host + object on port 80; succeeds as the job's fetch rules say.
using PageRequester =
    std::function<PageRequestResult(const std::string& host, const std::string& object)>;

struct ItemPageFetch {
    FetchStatus status = FetchStatus::Failed;
    // What to hand back to the auction: a server number of 0 and an empty prefix change nothing.
    int serverNumber = 0;
    std::string pagePrefix;
};

ItemPageFetch fetchItemPage(const SiteConfig& site, std::string_view auctionId, int serverNumber,
                            const PageRequester& request);

}  // namespace sorvikan::core
