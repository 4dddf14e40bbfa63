#pragma once

// Every page family of the stand-in site has one registration function; registerPageFamilies
// calls them all.

namespace sorvikan::sim {

class SiteServer;

void registerPageFamilies(SiteServer& server);

// Item pages on the plain and the numbered item hosts, and the pictures.
void registerItemPages(SiteServer& server);
// The time page, the version file and the category page.
void registerSmallPages(SiteServer& server);
// Search results and sellers' listings.
void registerListingPages(SiteServer& server);
// Sellers' profile and rating pages.
void registerSellerPages(SiteServer& server);
// Bid histories with the detailed bid log.
void registerBidHistoryPages(SiteServer& server);
// The review form for reports, the guideline report form check.html and their answers.
void registerReportPages(SiteServer& server);

// The login form, sign-in and sign-out on the login host, and the portal's top page.
void registerLoginPages(SiteServer& server);
// The bid form's answer (the preview with its confirmation form) and the placed bid.
void registerBidPages(SiteServer& server);
// The user's status page, the watch list pages and adding an auction to the watch list.
void registerWatchListPages(SiteServer& server);

}  // namespace sorvikan::sim
