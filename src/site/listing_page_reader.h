#pragma once

// Search-result pages and sellers' listing pages: the auctions they link to and the address of
// the next page. Pure functions over code page 932 text, so a saved page reads as it did live.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/site_config.h"

namespace sorvikan::site {

// One auction found on a list page; the title and the seller may be empty.
struct SearchResultEntry {
    std::int32_t ServerNumber = 0;  // 0 when the link names no numbered item-page host
    std::string AuctionId;
    std::string Title;
    std::string SellerId;

    friend bool operator==(const SearchResultEntry&, const SearchResultEntry&) = default;
};

// Entries in order of first appearance, each auction once: an auction listed again (its
// picture and its title link, a later page, another start address) only fills in the title
// and seller its first entry lacks.
class SearchResultList {
public:
    // True when the auction was not in the list yet.
    bool add(SearchResultEntry entry);

    const std::vector<SearchResultEntry>& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Hands the entries over and leaves the list empty.
    std::vector<SearchResultEntry> take();

private:
    std::vector<SearchResultEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

struct ListingPageReading {
    // False for a page that is neither a list nor an empty listing (the job then fails with
    // text BadResponse).
    bool valid = false;
    // A seller's listing that says it has nothing to show.
    bool emptyListing = false;
    // One entry per auction link, in page order; the picture and the title link of one
    // auction give two entries (SearchResultList merges them).
    std::vector<SearchResultEntry> entries;
    // The next page's address, completed against the page's own address; empty when none.
    std::string next;
};

// pageAddress: where the page came from, for completing a relative next link; when empty a
// relative link is returned as the page wrote it.
ListingPageReading readListingPage(const core::SiteConfig& site, std::string_view page,
                                   std::string_view pageAddress);

}  // namespace sorvikan::site
