// A seller's profile page with its link to the rating page, and the rating page with the store
// search box, the new-seller notice or the row of good and bad counts. Account states show on
// both: a suspended account has neither the rating link nor any rating.

#include <optional>
#include <string>

#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/page_families.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// The seller a page is about: a record of its own, or a seller with auctions but no record
// yet, who has no ratings.
std::optional<Seller> sellerOf(const PageRequest& request, const std::string& id) {
    if (id.empty()) return std::nullopt;
    return request.state.access([&](const SiteData& data) -> std::optional<Seller> {
        if (const Seller* seller = data.findSeller(id)) return *seller;
        for (const auto& entry : data.auctions) {
            if (entry.second.sellerId == id) {
                Seller seller;
                seller.id = id;
                seller.isNew = true;
                return seller;
            }
        }
        return std::nullopt;
    });
}

void sendNoSuchSeller(httplib::Response& response) {
    sendPage(response, accountPage("出品者情報", "<p>指定されたIDは存在しません。</p>\n"), 404);
}

constexpr std::string_view kSuspendedNotice = "<p>このIDは現在、利用が停止されています。</p>\n";

void profilePage(const PageRequest& request, httplib::Response& response) {
    const std::string id = request.http.path.substr(std::string_view("/jp/user/").size());
    const std::optional<Seller> seller = sellerOf(request, id);
    if (!seller) return sendNoSuchSeller(response);

    const std::string title = id + " さんの自己紹介";
    std::string body = "<h1>" + htmlEscape(title) + "</h1>\n";
    if (seller->suspended) {
        body += kSuspendedNotice;
        return sendPage(response, accountPage(title, body));
    }
    // The rating link must be the first text run beginning with 評価: the reader finds it so.
    body += "<table border=0 cellpadding=3>\n<tr><td>ID</td><td>" + htmlEscape(id) +
            "</td></tr>\n<tr><td><a href=\"" +
            htmlEscape(core::sellerRatingUrl(request.site, percentEncode(id))) +
            "\">評価</a></td><td>" + sellerRatingText(&*seller) +
            "</td></tr>\n<tr><td colspan=2><a href=\"" +
            htmlEscape(core::sellerListingUrl(request.site, percentEncode(id))) +
            "\">出品中のオークション</a></td></tr>\n</table>\n";
    if (seller->isStore) body += "<p>この出品者はストアです。</p>\n";
    sendPage(response, accountPage(title, body));
}

void ratingPage(const SiteServer& server, const PageRequest& request, httplib::Response& response) {
    const std::string id = request.param("userID");
    const std::optional<Seller> seller = sellerOf(request, id);
    if (!seller) return sendNoSuchSeller(response);

    const std::string title = id + " さんの評価";
    std::string body;
    if (seller->suspended) {
        body = "<h1>" + htmlEscape(title) + "</h1>\n" + std::string(kSuspendedNotice);
        return sendPage(response, accountPage(title, body));
    }
    // A store's pages open with its search box; the reader looks for it before the counts.
    if (seller->isStore) {
        body += "<form action=\"http://" + server.searchHost() +
                "/jp/search\" method=get>\n<input type=hidden name=\"seller\" value=\"" +
                htmlEscape(id) +
                "\"><input type=text name=\"p\" size=20><input type=submit "
                "value=\"ストア内商品検索\"></form>\n";
    }
    body += "<h1>" + htmlEscape(title) + "</h1>\n";
    if (seller->isNew) {
        body +=
            "<table border=0><tr><td>今までの総合評価：</td><td><b>評価（新規）</b></td></tr>"
            "</table>\n<p>評価はまだありません。</p>\n";
        return sendPage(response, accountPage(title, body));
    }
    const std::string ratingUrl =
        htmlEscape(core::sellerRatingUrl(request.site, percentEncode(id)));
    // Each count is followed by a link to its ratings only when there are some; the cell
    // stays empty otherwise, so the next text on the row is the "-" between the counts.
    const auto detailCell = [&](int count, std::string_view filter) {
        if (count <= 0) return std::string("<td></td>");
        return "<td><a href=\"" + ratingUrl + "&filter=" + std::string(filter) + "\">詳細</a></td>";
    };
    body +=
        "<table border=0><tr><td>今までの総合評価：</td><td><b>" + std::to_string(seller->rating) +
        "</b></td></tr></table>\n<table border=1 cellpadding=3>\n"
        "<tr><th>非常に良い・良い</th><th></th><th></th><th>悪い・非常に悪い</th><th></th></tr>\n"
        "<tr><td align=right>" +
        std::to_string(seller->goodRatings) + "</td>" + detailCell(seller->goodRatings, "good") +
        "<td>-</td><td align=right>" + std::to_string(seller->badRatings) + "</td>" +
        detailCell(seller->badRatings, "bad") + "</tr>\n</table>\n";
    sendPage(response, accountPage(title, body));
}

}  // namespace

void registerSellerPages(SiteServer& server) {
    server.addPage(HostRole::SellerList, Method::Get, "/jp/user/*", profilePage);
    server.addPage(HostRole::Rating, Method::Get, "/jp/show/rating",
                   [&server](const PageRequest& request, httplib::Response& response) {
                       ratingPage(server, request, response);
                   });
}

}  // namespace sorvikan::sim
