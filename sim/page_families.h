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

}  // namespace sorvikan::sim
