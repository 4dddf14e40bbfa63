#pragma once

// The watch list as the site shows it: the user's status page names the list, the list shows
// the watched auctions a page at a time, and an auction's page carries the link that adds it.

#include <string>
#include <string_view>
#include <vector>

namespace sorvikan::site {

// The watch list's address on the user's status page; empty when the page names none (as when
// the site answered with its login page instead).
std::string readWatchListLink(std::string_view statusPage);

struct WatchListPage {
    enum class Kind {
        Entries,  // a page of the list (possibly without rows)
        Empty,    // the site's answer for a list without auctions
        Invalid,  // no watch list page
    };
    Kind kind = Kind::Invalid;
    std::vector<std::string> auctionIds;
    // The next page's link as the page writes it; empty on the last page.
    std::string nextLink;
};

WatchListPage readWatchListPage(std::string_view page);

// The link that adds the auction to the watch list, as its item page writes it; empty when
// there is none.
std::string readWatchAddLink(std::string_view itemPage);

enum class WatchAddAnswer { Added, AlreadyListed, Ended, Unknown };

WatchAddAnswer readWatchAddAnswer(std::string_view page);
// The job's error text for an answer (CP932); empty for Added.
std::string watchAddError(WatchAddAnswer answer);

}  // namespace sorvikan::site
