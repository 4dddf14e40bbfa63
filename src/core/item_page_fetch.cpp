/*
 * Fetches an auction's item page by trying the numbered page server the auction remembers, then
 * falling back to the plain item-page host. It returns the status together with the server number
 * and page prefix to hand back to the auction.
 */
#include "core/item_page_fetch.h"

#include "core/site_addresses.h"

namespace sorvikan::core {

ItemPageFetch fetchItemPage(const SiteConfig& site, std::string_view auctionId, int serverNumber,
                            const PageRequester& request) {
    const std::string object = "/jp/auction/" + std::string(auctionId);
    ItemPageFetch fetch;
    // Only a failure falls through to the plain host; a success or a cancellation on the numbered
    // server returns at once.
    if (serverNumber != 0) {
        fetch.serverNumber = serverNumber;
        fetch.pagePrefix = itemPagePrefix(site, serverNumber);
        fetch.status = request(site.itemPageServerHost(serverNumber), object).status;
        if (fetch.status != FetchStatus::Failed) return fetch;
    }

    fetch.serverNumber = 0;
    fetch.pagePrefix = itemPagePrefix(site, 0);
    PageRequestResult plain = request(site.itemPageHost(), object);
    fetch.status = plain.status;
    if (plain.status == FetchStatus::Succeeded) {
        // When learnServer finds no server in the redirected address, server 0 and its prefix
        // stay.
        if (auto learned = learnServer(plain.finalAddress)) {
            fetch.serverNumber = learned->serverNumber;
            fetch.pagePrefix = std::move(learned->pagePrefix);
        }
    }
    return fetch;
}

}  // namespace sorvikan::core
