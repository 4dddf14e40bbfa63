/*
 * Registers the item, login, bid and other page families on one SiteServer, so main needs a single
 * call.
 */
#include "sim/page_families.h"

#include "sim/site_server.h"

namespace sorvikan::sim {

void registerPageFamilies(SiteServer& server) {
    registerItemPages(server);
    registerSmallPages(server);
    registerLoginPages(server);
    registerBidPages(server);
    registerWatchListPages(server);
    registerListingPages(server);
    registerSellerPages(server);
    registerBidHistoryPages(server);
    registerReportPages(server);
}

}  // namespace sorvikan::sim
