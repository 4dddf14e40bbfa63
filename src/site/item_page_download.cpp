/*
 * Connects the HTTP client to core::fetchItemPage. The core routine picks the hosts and their
 * order and calls the request lambda for each one. The lambda fetches over port 80 into a page
 * buffer that every attempt shares, and it reports the final address that the redirection is
 * learnt from.
 */
#include "site/item_page_download.h"

#include "net/http_client.h"
#include "net/page_fetch.h"

namespace sorvikan::site {

ItemPageDownload downloadItemPage(net::HttpClient& client, const core::SiteConfig& site,
                                  std::string_view auctionId, std::int32_t serverNumber) {
    ItemPageDownload download;
    auto request = [&](const std::string& host, const std::string& object) {
        core::PageRequestResult result;
        std::string error;
        if (net::fetchTextByGet(client, host, object, 80, download.page, error)) {
            result.status = core::FetchStatus::Succeeded;
            result.finalAddress = client.finalAddress();
            // A later success clears the error of an earlier failed attempt, so only the last
            // attempt's error remains.
            download.error.clear();
        } else {
            result.status =
                client.isCancelled() ? core::FetchStatus::Cancelled : core::FetchStatus::Failed;
            download.error = std::move(error);
        }
        return result;
    };
    core::ItemPageFetch fetch = core::fetchItemPage(site, auctionId, serverNumber, request);
    download.status = fetch.status;
    download.serverNumber = fetch.serverNumber;
    download.pagePrefix = std::move(fetch.pagePrefix);
    // The page is emptied unless the fetch as a whole succeeded, so no text from a failed or
    // cancelled attempt reaches the caller.
    if (fetch.status != core::FetchStatus::Succeeded) download.page.clear();
    return download;
}

}  // namespace sorvikan::site
