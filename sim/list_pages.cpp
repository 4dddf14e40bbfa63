// Search results and sellers' listings: pages of auctions, each shown with a picture link and
// a title link to its item page and the seller's "出品者（評価）" block, and "次の" links from
// page to page. Import reads these pages by those markers alone.

#include <algorithm>
#include <string>
#include <vector>

#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/page_families.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// "n" defaults to 20 items per page and is held to at most 100; "b" is held to at most 1,000,000.
constexpr int kDefaultPerPage = 20;
constexpr int kMaxPerPage = 100;
constexpr int kMaxOffset = 1'000'000;

// One auction as a list row shows it, copied out of the state so the page is written unlocked.
struct Row {
    std::string id;
    int serverNumber = 0;
    std::string title;
    std::string picture;  // whole address, empty without a picture
    std::string sellerId;
    // This holds the ready-made rating text from sellerRatingText, computed under the lock.
    std::string sellerRating;
    long long price = 0;
    int bids = 0;
    // This holds the remaining time as text, computed from the same now as the ended filter.
    std::string timeLeft;
};

// Which slice of a list a page shows: items first..first+perPage-1, counted from 1.
struct Slice {
    int first = 1;
    int perPage = kDefaultPerPage;

    // "b" is the 1-based number of the first item shown, and "n" is how many items a page shows.
    static Slice of(const PageRequest& request) {
        return {queryNumber(request.param("b"), 1, 1, kMaxOffset),
                queryNumber(request.param("n"), kDefaultPerPage, 1, kMaxPerPage)};
    }
};

// Only the first picture is used: a path starting with "/" is placed on the picture host, anything
// else is kept as a whole address, and no pictures gives an empty string.
std::string pictureAddress(const SiteServer& server, const Auction& auction) {
    if (auction.pictures.empty()) return {};
    const std::string& picture = auction.pictures.front();
    if (picture.starts_with("/")) return "http://" + server.pictureHost() + picture;
    return picture;
}

// The running auctions that keep accepts, soonest ending first. A suspended seller's auctions
// are off the lists.
template <class Keep>
std::vector<Row> runningRows(const SiteServer& server, const PageRequest& request, Keep keep) {
    // now is read once, before the lock, so the ended filter and every row's time left use the
    // same instant.
    const WallMicros now = request.state.clock().now();
    std::vector<std::pair<WallMicros, Row>> found;
    request.state.access([&](const SiteData& data) {
        for (const auto& [id, auction] : data.auctions) {
            if (auction.deleted || auction.endedAt(now) || !keep(auction)) continue;
            const Seller* seller = data.findSeller(auction.sellerId);
            // An auction whose seller has no record stays listed; only a known, suspended seller
            // drops off.
            if (seller && seller->suspended) continue;
            Row row;
            row.id = id;
            row.serverNumber = auction.serverNumber;
            row.title = auction.title;
            row.picture = pictureAddress(server, auction);
            row.sellerId = auction.sellerId;
            row.sellerRating = sellerRatingText(seller);
            row.price = auction.currentPrice;
            row.bids = auction.bidCount;
            row.timeLeft = timeLeftText(now, auction);
            found.emplace_back(auction.endTime, std::move(row));
        }
    });
    // A stable sort keeps auctions with equal end times in the order data.auctions yields them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Row> rows;
    rows.reserve(found.size());
    for (auto& entry : found) rows.push_back(std::move(entry.second));
    return rows;
}

void appendRow(std::string& html, const core::SiteConfig& site, const Row& row) {
    // The link carries the server number, so a row for an auction on a numbered server points
    // straight at that server.
    const std::string link = core::itemPageUrl(site, row.id, row.serverNumber);
    html += "<tr>\n<td width=90>";
    // A row without a picture still fills the picture cell, which keeps the columns aligned.
    if (row.picture.empty()) {
        html += "&nbsp;";
    } else {
        html += "<a href=\"" + link + "\"><img src=\"" + htmlEscape(row.picture) +
                "\" width=80 height=60 border=0 alt=\"\"></a>";
    }
    html += "</td>\n<td><a href=\"" + link + "\">" + htmlEscape(row.title) + "</a>";
    // The seller id is percent-encoded inside the address, and the whole address is then
    // HTML-escaped.
    if (!row.sellerId.empty()) {
        html += "<br>\n<small>出品者（評価）：<a href=\"" +
                htmlEscape(core::sellerPageUrl(site, percentEncode(row.sellerId))) + "\">" +
                htmlEscape(row.sellerId) + "</a>（" + row.sellerRating + "）</small>";
    }
    html += "</td>\n<td align=right>" + yenText(row.price) + "</td><td align=center>" +
            std::to_string(row.bids) + "</td><td align=center>" + row.timeLeft + "</td>\n</tr>\n";
}

// The table of one slice, the counts above it and the links to the neighbouring slices.
// linkTo gives the address of the slice that starts at a given item, as it stands in the page:
// search results write "&" in a link as "&amp;", as real HTML does, while seller listings keep
// it bare, as older pages of the site do; readers must take both.
template <class LinkTo>
std::string listBody(const core::SiteConfig& site, const std::vector<Row>& rows, Slice slice,
                     LinkTo linkTo) {
    const int total = static_cast<int>(rows.size());
    // For example, with 45 rows, b=41 and n=20, last is 45, so the page shows "45件中 41 - 45件目" and
    // has no next link.
    const int last = std::min(total, slice.first + slice.perPage - 1);
    std::string html;
    // When b lies beyond the end, only the total is shown, and the loop below writes no rows
    // because first > last.
    if (slice.first <= total) {
        html += "<p>" + std::to_string(total) + "件中 " + std::to_string(slice.first) + " - " +
                std::to_string(last) + "件目</p>\n";
    } else {
        html += "<p>" + std::to_string(total) + "件</p>\n";
    }
    html +=
        "<table border=0 cellspacing=1 cellpadding=3 width=\"100%\">\n"
        "<tr bgcolor=\"#eeeeee\"><th>画像</th><th>商品名</th><th>現在価格</th><th>入札</th>"
        "<th>残り時間</th></tr>\n";
    for (int i = slice.first; i <= last; ++i) appendRow(html, site, rows[i - 1]);
    html += "</table>\n<p align=right>";
    if (slice.first > 1) {
        // The previous start never drops below 1: with first 11 and perPage 20, the link goes to
        // item 1 and reads "前の10件".
        const int previous = std::max(1, slice.first - slice.perPage);
        html += "<a href=\"" + linkTo(previous) + "\">前の" +
                std::to_string(std::min(slice.perPage, slice.first - 1)) + "件</a>\n";
    }
    if (last < total) {
        // With 45 rows, first 1 and n 20, last is 20, so the link starts at 21 and reads "次の20件";
        // from 41 on there is no next link.
        html += "<a href=\"" + linkTo(last + 1) + "\">次の" +
                std::to_string(std::min(slice.perPage, total - last)) + "件</a>";
    }
    html += "</p>\n";
    return html;
}

// Keyword words are split at ASCII and full-width spaces; every word must occur in the title,
// ASCII letters matched without regard to case.
std::vector<std::string> keywordWords(std::string_view keyword) {
    std::string text(keyword);
    // The full-width space is three bytes in UTF-8, and each one is replaced by a single ASCII
    // space before splitting.
    for (std::size_t at; (at = text.find("　")) != std::string::npos;) text.replace(at, 3, " ");
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // Runs of spaces give empty pieces, which are skipped; a blank keyword yields no words,
        // and all_of then accepts every title.
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Only ASCII letters are lowered, so full-width letters must match exactly.
std::string foldAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void searchPage(const SiteServer& server, const PageRequest& request, httplib::Response& response) {
    const std::string encoding = request.param("ei");
    const std::string rawKeyword = request.param("p");
    const std::string rawCategory = request.param("auccat");
    const std::string seller = request.param("seller");
    // An empty optional from either decode leads to the 400 answer below.
    const auto keyword = decodeQueryText(rawKeyword, encoding);
    const auto category = decodeQueryText(rawCategory, encoding);
    const Slice slice = Slice::of(request);

    std::string heading;
    // A keyword heading takes precedence over a category heading; a seller filter then prefixes
    // whichever heading was chosen.
    if (keyword && !keyword->empty())
        heading = "「" + *keyword + "」の検索結果";
    else if (category && !category->empty())
        heading = "カテゴリ「" + *category + "」";
    else
        heading = "オークション一覧";
    if (!seller.empty()) heading = seller + " さんのストア内 " + heading;

    // The search box and heading are built before the check below, so the 400 page shows them too.
    std::string body = "<form action=\"http://" + server.searchHost() +
                       "/jp/search\" method=get>\n<input type=text name=\"p\" size=40 value=\"" +
                       htmlEscape(keyword.value_or("")) +
                       "\"><input type=submit value=\"検索\"></form>\n<h1>" + htmlEscape(heading) +
                       "</h1>\n";
    if (!keyword || !category) {
        body += "<p>検索語を読み取れませんでした。</p>\n";
        sendPage(response, accountPage(heading, body), 400);
        return;
    }

    std::vector<std::string> words;
    for (const auto& word : keywordWords(*keyword)) words.push_back(foldAscii(word));
    const std::vector<Row> rows = runningRows(server, request, [&](const Auction& auction) {
        // The seller must match exactly, the category may match either level, and every word must
        // be a substring of the folded title.
        if (!seller.empty() && auction.sellerId != seller) return false;
        if (!category->empty() && auction.category1 != *category && auction.category2 != *category)
            return false;
        const std::string title = foldAscii(auction.title);
        return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return title.find(word) != std::string::npos;
        });
    });

    // The query's own bytes go back into the links, so every page of one search asks the same.
    std::string fixed;
    // The undecoded query values are re-encoded, and each piece ends with "&" so that "b=" can
    // follow directly.
    if (!rawKeyword.empty()) fixed += "p=" + percentEncode(rawKeyword) + "&";
    if (!rawCategory.empty()) fixed += "auccat=" + percentEncode(rawCategory) + "&";
    if (!seller.empty()) fixed += "seller=" + percentEncode(seller) + "&";
    if (!encoding.empty()) fixed += "ei=" + percentEncode(encoding) + "&";
    const std::string base = "http://" + server.searchHost() + "/jp/search?" + fixed;
    if (rows.empty()) body += "<p>該当するオークションはありません。</p>\n";
    body += listBody(request.site, rows, slice, [&](int first) {
        // Escaping the whole address turns each "&" into "&amp;", the form search links use.
        return htmlEscape(base + "b=" + std::to_string(first) +
                          "&n=" + std::to_string(slice.perPage));
    });
    sendPage(response, accountPage(heading, body));
}

void sellerListingPage(const SiteServer& server, const PageRequest& request,
                       httplib::Response& response) {
    const std::string sellerId = request.param("userID");
    struct Found {
        bool known = false;
        bool suspended = false;
        std::string rating;
    };
    // A seller counts as known when it has a record, or otherwise when any auction, including
    // deleted or ended ones, names it; an empty id never matches an auction.
    const Found found = request.state.access([&](const SiteData& data) {
        Found f;
        if (const Seller* seller = data.findSeller(sellerId)) {
            f.known = true;
            f.suspended = seller->suspended;
            f.rating = sellerRatingText(seller);
            return f;
        }
        for (const auto& entry : data.auctions)
            if (!sellerId.empty() && entry.second.sellerId == sellerId) f.known = true;
        f.rating = sellerRatingText(nullptr);
        return f;
    });
    // Only a seller found neither way gets the 404 page.
    if (!found.known) {
        sendPage(response, accountPage("出品リスト", "<p>指定された出品者は存在しません。</p>\n"),
                 404);
        return;
    }

    const std::string title = sellerId + " さんの全出品リスト";
    std::string body = "<h1>" + htmlEscape(title) + "</h1>\n<p>出品者：<a href=\"" +
                       htmlEscape(core::sellerPageUrl(request.site, percentEncode(sellerId))) +
                       "\">" + htmlEscape(sellerId) + "</a>　評価：<a href=\"" +
                       htmlEscape(core::sellerRatingUrl(request.site, percentEncode(sellerId))) +
                       "\">" + found.rating + "</a></p>\n";
    std::vector<Row> rows;
    // A suspended but known seller gets the page with its rating and an empty listing.
    if (!found.suspended) {
        rows = runningRows(server, request,
                           [&](const Auction& auction) { return auction.sellerId == sellerId; });
    }
    if (rows.empty()) {
        body += "<p>現在、出品中のオークションの一覧はありません。</p>\n";
        sendPage(response, accountPage(title, body));
        return;
    }
    const Slice slice = Slice::of(request);
    // Relative links: the reader completes them with the host it asked.
    const std::string base = "/jp/show/auctions?userID=" + percentEncode(sellerId) + "&";
    body += listBody(request.site, rows, slice, [&](int first) {
        return base + "b=" + std::to_string(first) + "&n=" + std::to_string(slice.perPage);
    });
    sendPage(response, accountPage(title, body));
}

}  // namespace

// Both handlers capture the server by reference, so the server must outlive its registered pages.
void registerListingPages(SiteServer& server) {
    server.addPage(HostRole::Search, Method::Get, "/jp/search",
                   [&server](const PageRequest& request, httplib::Response& response) {
                       searchPage(server, request, response);
                   });
    server.addPage(HostRole::SellerList, Method::Get, "/jp/show/auctions",
                   [&server](const PageRequest& request, httplib::Response& response) {
                       sellerListingPage(server, request, response);
                   });
}

}  // namespace sorvikan::sim
