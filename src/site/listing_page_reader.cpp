#include "site/listing_page_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/ascii_text.h"
#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "core/site_addresses.h"
#include "site/link_address.h"
#include "site/page_cursor.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

constexpr std::string_view kPageAnchor = "<a href=\"http://page";
constexpr std::size_t kMaxIdBytes = 14;
// More server-number digits than this cannot be a number the site uses.
constexpr std::size_t kMaxServerDigits = 9;

bool startsWithHttp(std::string_view text) {
    return text.size() >= 4 && core::equalsNoCase(text.substr(0, 4), "http");
}

// The server number of the link whose tail starts at tailStart: the digits between the link's
// own "<a href="http://page" and the tail. Looking only right before the tail keeps a link
// without that anchor from borrowing the number of some earlier link (and keeps the reading
// linear on pages full of such links).
std::int32_t serverNumberBefore(std::string_view page, std::size_t tailStart) {
    std::size_t digitsStart = tailStart;
    while (digitsStart > 0 && tailStart - digitsStart < kMaxServerDigits + 1 &&
           page[digitsStart - 1] >= '0' && page[digitsStart - 1] <= '9')
        --digitsStart;
    if (tailStart - digitsStart > kMaxServerDigits || digitsStart < kPageAnchor.size()) return 0;
    const std::size_t anchorStart = digitsStart - kPageAnchor.size();
    if (FindNoCase(page.substr(0, digitsStart), kPageAnchor,
                   static_cast<std::ptrdiff_t>(anchorStart)) !=
        static_cast<std::ptrdiff_t>(anchorStart))
        return 0;
    std::int32_t number = 0;
    for (std::size_t i = digitsStart; i < tailStart; ++i) number = number * 10 + (page[i] - '0');
    return number;
}

// The next occurrence of a marker, remembered: the reading asks for it once per link (the text
// between the next '>' and the following '<', the seller marker), and on a page that lacks it
// further on, or lists one auction over and over, each of those searches would otherwise run
// to the end of the page.
class NextMarker {
public:
    NextMarker(std::string_view page, std::string_view marker) : m_page(page), m_marker(marker) {}

    // npos when the marker does not occur at or after pos.
    std::size_t from(std::size_t pos) {
        if (!m_valid || pos < m_asked || (m_at != std::string_view::npos && pos > m_at)) {
            const std::ptrdiff_t at =
                FindNoCase(m_page, m_marker, static_cast<std::ptrdiff_t>(pos));
            m_at = at < 0 ? std::string_view::npos : static_cast<std::size_t>(at);
            m_asked = pos;
            m_valid = true;
        }
        return m_at;
    }

private:
    std::string_view m_page;
    std::string_view m_marker;
    bool m_valid = false;
    std::size_t m_asked = 0;
    std::size_t m_at = 0;
};

// The text between the next '>' at or after pos and the '<' after it; on success pos moves just
// past that '<'.
bool angleText(std::string_view page, NextMarker& gt, NextMarker& lt, std::int32_t& pos,
               std::string& out) {
    const std::size_t open = gt.from(static_cast<std::size_t>(pos));
    if (open == std::string_view::npos) return false;
    const std::size_t close = lt.from(open + 1);
    if (close == std::string_view::npos) return false;
    out.assign(page.substr(open + 1, close - open - 1));
    pos = static_cast<std::int32_t>(close + 1);
    return true;
}

std::string nextPageAddress(std::string_view page, std::string_view pageAddress) {
    PageCursor cursor(page, true);
    if (!cursor.Find(">\n次の"_sj, true) && !cursor.Find(">次の"_sj, true)) return {};
    const std::int32_t marker = cursor.pos();
    std::string link;
    if (!cursor.FindBack("<A HREF=\"")) return {};
    // The text must be that link's own: a last page that shows "次の" without a link would
    // otherwise send the job to whatever link stands before it.
    const std::int32_t anchor = cursor.pos();
    if (FindNoCase(page.substr(0, static_cast<std::size_t>(marker)), "</a", anchor) >= 0) return {};
    if (!cursor.Between("<A HREF=\"", "\"", link)) return {};
    link = core::decodeEntities(link);
    if (link.empty() || startsWithHttp(link) || pageAddress.empty()) return link;
    return absoluteAddress(pageAddress, link);
}

}  // namespace

bool SearchResultList::add(SearchResultEntry entry) {
    auto [it, inserted] = m_index.try_emplace(entry.AuctionId, m_entries.size());
    if (!inserted) {
        SearchResultEntry& known = m_entries[it->second];
        if (known.Title.empty()) known.Title = std::move(entry.Title);
        if (known.SellerId.empty()) known.SellerId = std::move(entry.SellerId);
        return false;
    }
    m_entries.push_back(std::move(entry));
    return true;
}

std::vector<SearchResultEntry> SearchResultList::take() {
    m_index.clear();
    return std::exchange(m_entries, {});
}

ListingPageReading readListingPage(const core::SiteConfig& site, std::string_view page,
                                   std::string_view pageAddress) {
    ListingPageReading reading;
    // Positions are 32-bit, as the cursor keeps them.
    page = page.substr(
        0, std::min<std::size_t>(page.size(), std::numeric_limits<std::int32_t>::max()));
    PageCursor cursor(page, true);
    if (!cursor.Find(">残り<"_sj, true) && !cursor.Find(">残り時間<"_sj, true)) {
        if (FindExact(page, "全出品リスト"_sj, 0) >= 0 &&
            FindExact(page, "一覧はありません"_sj, 0) >= 0) {
            reading.valid = true;
            reading.emptyListing = true;
        }
        return reading;
    }
    reading.valid = true;

    const std::string tail = core::itemLinkTail(site);
    constexpr std::string_view kSellerMarker = "出品者（評価）"_sj;
    NextMarker gt(page, ">"), lt(page, "<"), sellerMarker(page, kSellerMarker);
    std::string linkTail;
    while (cursor.Between(tail, "\"", linkTail)) {
        const std::int32_t afterLink = cursor.pos();
        const std::size_t tailStart =
            static_cast<std::size_t>(afterLink) - 1 - linkTail.size() - tail.size();
        SearchResultEntry entry;
        entry.ServerNumber = serverNumberBefore(page, tailStart);

        const std::string_view id = std::string_view(linkTail).substr(0, linkTail.find('?'));
        if (id.empty() || id.size() > kMaxIdBytes) continue;
        entry.AuctionId = id;
        std::int32_t afterTitle = afterLink;
        angleText(page, gt, lt, afterTitle, entry.Title);
        cursor.SetPos(afterTitle);

        // This auction's block ends after the first link to another auction (at most two links
        // ahead: the picture and the title link of one auction share their tail).
        std::size_t blockEnd = page.size();
        std::string other;
        for (int i = 0; i < 2 && cursor.Between(tail, "\"", other); ++i) {
            if (other != linkTail) {
                blockEnd = static_cast<std::size_t>(cursor.pos());
                break;
            }
        }
        // The seller marker counts only when it starts inside the block.
        const std::size_t marker = sellerMarker.from(static_cast<std::size_t>(afterTitle));
        if (marker < blockEnd) {
            std::int32_t sellerPos = static_cast<std::int32_t>(marker);
            angleText(page, gt, lt, sellerPos, entry.SellerId);
        }
        entry.Title = core::decodeEntities(entry.Title);
        entry.SellerId = core::decodeEntities(entry.SellerId);
        cursor.SetPos(afterTitle);
        reading.entries.push_back(std::move(entry));
    }
    reading.next = nextPageAddress(page, pageAddress);
    return reading;
}

}  // namespace sorvikan::site
