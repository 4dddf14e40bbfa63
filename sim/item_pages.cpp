// The item pages: one auction per page on the plain item host and the numbered page servers,
// and the pictures they show. The program reads these pages by their marker texts in a fixed
// order, so the order of the blocks below is part of the page's contract.

#include <memory>
#include <optional>

#include "sim/item_page.h"
#include "sim/page_families.h"
#include "sim/picture_store.h"
#include "sim/site_json.h"
#include "sim/site_page.h"
#include "sim/site_paths.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// Only the largest unit is shown, truncated: 90 minutes gives "1時間", 2 days 5 hours gives "2日",
// and 45 seconds gives "45秒".
std::string timeLeftText(WallMicros left) {
    const long long minutes = left / (60 * kMicrosPerSecond);
    if (minutes >= 24 * 60) return std::to_string(minutes / (24 * 60)) + "日";
    if (minutes >= 60) return std::to_string(minutes / 60) + "時間";
    if (minutes >= 1) return std::to_string(minutes) + "分";
    return std::to_string(left / kMicrosPerSecond) + "秒";
}

// Any other value is treated as a path and appended to the host with no separator, so it must
// start with "/".
std::string pictureAddress(const std::string& picture, const std::string& pictureHost) {
    if (picture.starts_with("http://")) return picture;
    return "http://" + pictureHost + picture;
}

// The site's header table; the program drops the first table when it keeps a page for display.
std::string siteHeader(const core::SiteConfig& site) {
    return "<table width=\"100%\" cellpadding=\"2\" bgcolor=\"#dcdcdc\" class=\"sitehead\"><tr>\n"
           "<td><a href=\"http://" +
           site.siteTopHost +
           "/\"><b>ソルビカン・オークション</b></a></td>\n"
           "<td align=\"right\"><a href=\"http://" +
           site.portalHost +
           "/\">トップページ</a> - "
           "<a href=\"http://" +
           site.myStatusHost +
           "/jp/show/mystatus\">マイ・オークション</a> - "
           "<a href=\"http://" +
           site.siteTopHost +
           "/html/help.html\">ヘルプ</a></td>\n"
           "</tr></table>\n";
}

// The title is inserted as given, so callers pass it already escaped.
std::string pageStart(const std::string& title) {
    return "<HTML>\n<HEAD>\n"
           "<META http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\n"
           "<TITLE>" +
           title + "</TITLE>\n</HEAD>\n<BODY bgcolor=\"#ffffff\">\n";
}

std::string pageEnd() {
    return "<hr size=\"1\">\n<center><small>Copyright (C) Sorvikan Auctions stand-in. "
           "All Rights Reserved.</small></center>\n</BODY>\n</HTML>\n";
}

// Both the label and the value go in unescaped, so callers must escape any free text before
// passing it.
std::string row(std::string_view label, const std::string& value) {
    return "<tr><td nowrap>" + std::string(label) + "</td><td>" + value + "</td></tr>\n";
}

void servePicture(const PageRequest& request, httplib::Response& response, PictureStore& store,
                  std::string_view prefix) {
    // The route is registered as prefix+"*", so the path starts with the prefix and the rest of it
    // is the picture name; an unknown name gets the 404 page.
    std::string_view name = std::string_view(request.http.path).substr(prefix.size());
    if (auto bytes = store.jpeg(name)) {
        response.set_content(std::move(*bytes), "image/jpeg");
        return;
    }
    sendPage(response, notFoundPage(), 404);
}

}  // namespace

// This uses the same start and header table as a normal item page, so it is trimmed the same way
// when kept for display.
std::string deletedItemPage(const core::SiteConfig& site) {
    return pageStart("エラー - ソルビカン・オークション") + siteHeader(site) +
           "<table width=\"100%\"><tr><td>\n"
           "<p><b>オークションにアクセスできませんでした。</b></p>\n"
           "<p>このオークションは削除されたか、存在しません。</p>\n"
           "</td></tr></table>\n" +
           pageEnd();
}

// in.auction and in.site must not be null, while in.seller may be. The ended flag is computed once
// from in.now, so every block below agrees on whether the auction is running.
std::string itemPageHtml(const ItemPageInput& in) {
    const Auction& a = *in.auction;
    const core::SiteConfig& site = *in.site;
    const bool ended = a.endedAt(in.now);
    const std::string escapedTitle = htmlEscape(a.title);
    const std::string itemHost = in.host;
    std::string page;
    page.reserve(8192);
    page += pageStart(escapedTitle + " - ソルビカン・オークション");
    page += siteHeader(site);

    // The store's own search box; its button caption is how a store's page is told apart.
    if (in.seller && in.seller->isStore) {
        page +=
            "<table width=\"100%\"><tr><td align=\"right\">\n"
            "<form method=\"get\" action=\"http://" +
            site.sellerListHost +
            "/jp/show/auctions\">"
            "<input type=\"hidden\" name=\"userID\" value=\"" +
            a.sellerId +
            "\">"
            "<input type=\"text\" name=\"p\" size=\"20\">"
            "<input type=\"submit\" value=\"ストア内商品検索\"></form>\n"
            "</td></tr></table>\n";
    }

    // Categories.
    page += "<table width=\"100%\"><tr><td><small><a href=\"http://" + site.siteTopHost +
            "/\">オークション</a>";
    // The second category is shown only under a non-empty first category.
    if (!a.category1.empty()) {
        page += " &gt; <a href=\"http://" + site.siteTopHost + "/jp/category/1\">" +
                htmlEscape(a.category1) + "</a>";
        if (!a.category2.empty())
            page += " &gt; <a href=\"http://" + site.siteTopHost + "/jp/category/2\">" +
                    htmlEscape(a.category2) + "</a>";
    }
    page += "</small></td></tr></table>\n";

    // Title, then the report link: the title is the first text of the table two tables back.
    page +=
        "<table width=\"100%\" cellpadding=\"4\" bgcolor=\"#ffcc33\" class=\"title\"><tr><td>"
        "<h1><font size=\"4\">" +
        escapedTitle +
        "</font></h1></td></tr></table>\n"
        "<table width=\"100%\"><tr><td align=\"right\"><small><a href=\"http://" +
        itemHost + "/jp/show/reviews?aID=" + a.id +
        "\">違反商品の申告</a></small></td></tr></table>\n";

    // Seller with rating, before the prices.
    std::string rating;
    // An unknown seller and a new seller both show "新規" in place of a rating.
    if (!in.seller || in.seller->isNew) {
        rating = "新規";
    } else {
        rating = withCommas(in.seller->rating);
    }
    page +=
        "<table width=\"100%\" class=\"seller\"><tr><td "
        "nowrap>出品者（<SMALL>評価</SMALL>）：</td><td>"
        "<a href=\"http://" +
        site.sellerListHost + "/jp/user/" + a.sellerId + "\">" + a.sellerId +
        "</a>"
        "（<a href=\"http://" +
        site.ratingHost + "/jp/show/rating?userID=" + a.sellerId + "\">" + rating +
        "</a>）"
        "</td></tr></table>\n";

    // The auction's figures, in the order the program reads them.
    page += "<table width=\"100%\" cellpadding=\"3\" class=\"info\">\n";
    page += row("現在の価格：", "<b>" + yenText(a.currentPrice) + "</b>");
    // A running auction shows the time left and an ended one shows "終了".
    page += row("残り時間：", ended ? std::string("終了") : timeLeftText(a.endTime - in.now));
    // While the auction runs this row names the highest bidder; after it ends the row is labelled
    // for the winner instead and says there is none when winner() is empty.
    if (!ended) {
        page +=
            row("最高額入札者：", a.highestBidder.empty() ? std::string("なし") : a.highestBidder);
    } else {
        const std::string winner = a.winner();
        page += row("落札者：", winner.empty() ? std::string("落札者はいません") : winner);
    }
    // The buy-now row appears only when a price above zero is set.
    if (a.buyNowPrice > 0) page += row("希望落札価格：", yenText(a.buyNowPrice));
    page += row("数量：", std::to_string(a.quantity));
    page += row("入札件数：", std::to_string(a.bidCount) + " <small><a href=\"http://" + itemHost +
                                  "/jp/show/bid_hist?aID=" + a.id +
                                  "&typ=log\">（詳細な入札履歴）</a></small>");
    page += row("開始価格：", yenText(a.startPrice));
    page += row("出品地域：",
                a.region.empty() ? std::string("公開されていません") : htmlEscape(a.region));
    // The start date comes from the first log entry, and the row is omitted when the log is empty.
    if (!a.log.empty()) page += row("開始日時：", siteDateText(a.log.front().time));
    page += row("終了日時：", siteDateText(a.endTime));
    page += row("自動延長：", a.autoExtension ? "あり" : "なし");
    page += row("オークションID：", a.id);
    page += "</table>\n";

    // Notes under the figures.
    page += "<table width=\"100%\" class=\"notes\"><tr><td><small>\n";
    if (ended) page += "このオークションは終了しています。<br>\n";
    page += a.autoExtension ? "※ 終了5分前以降に入札されると、終了時間が5分延長されます。<br>\n"
                            : "※ 自動延長はありません。<br>\n";
    // A reserve note appears only when a reserve price is set, and reserveMet() chooses which of
    // the two notes is written.
    if (a.reservePrice > 0) {
        page += a.reserveMet() ? "※ "
                                 "この商品には最低落札価格が設定されています。現在の価格は最低落札"
                                 "価格を超えています。<br>\n"
                               : "※ "
                                 "この商品には最低落札価格が設定されています。現在の価格は最低落札"
                                 "価格にまだ達していません。<br>\n";
    }
    page += "</small></td></tr></table>\n";
    page += "<table width=\"100%\" class=\"payment\"><tr><td>支払い方法：</td><td><small>";
    // paymentMethods is a bit set, with one line per flag that is set; the bank-transfer and cash
    // lines are always added.
    if (a.paymentMethods & kPayEBank) page += "・イーバンク銀行対応<br>";
    if (a.paymentMethods & kPayJapanNet) page += "・ジャパンネット銀行対応<br>";
    if (a.paymentMethods & kPayMizuho) page += "・みずほ銀行対応<br>";
    if (a.paymentMethods & kPayMufg) page += "・三菱東京UFJ銀行対応<br>";
    page += "・銀行振込（その他の銀行）<br>・現金書留</small></td></tr></table>\n";

    // The bid form, while the auction runs.
    if (!ended) {
        // The form posts to the same host that served the page, carries the challenge issued for
        // this request, and pre-fills minimumBid(a) as the bid amount.
        page +=
            "<!-- BIDDER ACTION BOX -->\n"
            "<table cellpadding=\"6\" bgcolor=\"#ffe566\" class=\"bidbox\"><tr><td>\n"
            "<FORM method=\"post\" ACTION=\"" +
            in.formScheme + itemHost + std::string(kBidFormPath) +
            "\">\n"
            "<input type=\"hidden\" name=\".challenge\" value=\"" +
            in.challenge +
            "\">\n"
            "<input type=\"hidden\" name=\"ItemID\" value=\"" +
            a.id +
            "\">\n"
            "<input type=\"hidden\" name=\"cc\" value=\"jp\">\n"
            "入札額：<input type=\"text\" name=\"Bid\" size=\"10\" value=\"" +
            std::to_string(minimumBid(a)) +
            "\">円\n"
            "購入個数：<input type=\"text\" name=\"Quantity\" size=\"3\" value=\"1\">\n"
            "<input type=\"hidden\" NAME=\"bidType\" VALUE=\"1\">\n"
            "<input type=\"submit\" value=\"入札する\">\n"
            "</FORM>\n"
            "</td></tr></table>\n<!-- /BIDDER ACTION BOX -->\n";
    }
    // The watch-list link is written whether or not the auction has ended.
    page += "<table width=\"100%\"><tr><td align=\"right\"><small><A HREF=\"http://" +
            site.myStatusHost + std::string(kWatchAddPath) + "?aID=" + a.id +
            "\">ウォッチリストに追加</A></small></td></tr></table>\n";

    // The links row the description and the pictures follow.
    page += "<table width=\"100%\" class=\"navi\"><tr><td>";
    // The anchor chooses one extra link placed before the questions link; SellerQuestions leaves
    // the questions link as the only one.
    switch (a.descriptionAnchor) {
        case DescriptionAnchor::TradeNavi:
            page +=
                "<a href=\"http://" + itemHost + "/jp/show/navi?aID=" + a.id + "\">取引ナビ</a> | ";
            break;
        case DescriptionAnchor::ContactBoard:
            page += "<a href=\"http://" + itemHost + "/jp/show/board?aID=" + a.id +
                    "\">連絡掲示板</a> | ";
            break;
        case DescriptionAnchor::SellerQuestions:
            break;
    }
    page += "<a href=\"http://" + itemHost + "/jp/show/qanda?aID=" + a.id +
            "\">出品者への質問(0件)</a>"
            "</td></tr></table>\n";

    // Pictures: spacer and zoom icon first. The table holds no text, so it is never taken for
    // the description.
    page +=
        "<table width=\"100%\" class=\"photos\"><tr><td align=\"center\">\n"
        "<img src=\"http://" +
        in.pictureHost + std::string(kSpacerPath) + "\" width=\"1\" height=\"8\"><br>\n";
    // The spacer is always present, but the zoom link and the pictures appear only when the
    // auction has any pictures.
    if (!a.pictures.empty()) {
        page += "<a href=\"http://" + itemHost + "/jp/show/photos?aID=" + a.id +
                "\"><img src=\"http://" + in.pictureHost + std::string(kZoomIconPath) +
                "\" width=\"16\" height=\"16\" border=\"0\"></a><br>\n";
        for (const auto& picture : a.pictures)
            page +=
                "<img src=\"" + pictureAddress(picture, in.pictureHost) + "\" border=\"0\"><br>\n";
    }
    page += "</td></tr></table>\n";

    page +=
        "<h3>商品説明</h3>\n<table width=\"100%\" cellpadding=\"8\" bgcolor=\"#dcdcdc\" "
        "class=\"description\"><tr><td>\n";
    // Each description line is escaped and lines are joined by <br>; an empty description leaves
    // the cell empty.
    for (std::size_t i = 0; i < a.description.size(); ++i) {
        if (i) page += "<br>\n";
        page += htmlEscape(a.description[i]);
    }
    page += "\n</td></tr></table>\n";
    page += pageEnd();
    return page;
}

// The store is held in a shared_ptr that the picture handlers copy, so it lives as long as they
// do; the item handler captures the server by reference, so the server must outlive its pages.
void registerItemPages(SiteServer& server) {
    auto pictures = std::make_shared<PictureStore>();

    server.addPage(HostRole::ItemPage, Method::Get, std::string(kItemPagePath) + "*",
                   [&server](const PageRequest& request, httplib::Response& response) {
                       // The prefix route guarantees the path starts with kItemPagePath, and the
                       // id is what follows it.
                       const std::string id = request.http.path.substr(kItemPagePath.size());
                       const WallMicros now = request.state.clock().now();
                       std::string redirect;
                       std::optional<Auction> auction;
                       std::optional<Seller> seller;
                       std::string challenge;
                       // Copies are taken under the lock and the page is written outside it, so
                       // parallel requests only queue for the copy.
                       request.state.access([&](SiteData& data) {
                           // A malformed id, a missing auction and a deleted one all leave auction
                           // and redirect empty, which leads to the deleted-item page below.
                           Auction* found = isAuctionId(id) ? data.findAuction(id) : nullptr;
                           if (!found || found->deleted) return;
                           // The plain host hands auctions of a page server over to it, as the real
                           // site spreads its pages; the numbered servers all serve every auction.
                           if (request.serverNumber == 0 && found->serverNumber != 0) {
                               // For example, an auction kept on server 3 and asked for on the
                               // plain host goes to itemPageServerHost(3) followed by the item
                               // path and the id.
                               redirect = "http://" +
                                          request.site.itemPageServerHost(found->serverNumber) +
                                          std::string(kItemPagePath) + id;
                               return;
                           }
                           auction = *found;
                           if (const Seller* s = data.findSeller(found->sellerId)) seller = *s;
                           // A challenge is issued only for a running auction, inside the same
                           // lock as the copy.
                           if (!found->endedAt(now)) challenge = data.issueChallenge(id, now);
                       });
                       std::string page;
                       if (auction) {
                           ItemPageInput input;
                           input.auction = &*auction;
                           input.seller = seller ? &*seller : nullptr;
                           input.site = &request.site;
                           // The page's own links and bid form use the host that answered, so a
                           // numbered server's page keeps pointing back to that server.
                           input.host = request.serverNumber
                                            ? request.site.itemPageServerHost(request.serverNumber)
                                            : request.site.itemPageHost();
                           input.pictureHost = server.pictureHost();
                           input.now = now;
                           input.challenge = std::move(challenge);
                           input.formScheme = request.formScheme();
                           page = itemPageHtml(input);
                       }
                       // A redirect takes precedence; an empty page can only mean that no auction
                       // was copied, because itemPageHtml always writes at least the page start.
                       if (!redirect.empty()) {
                           sendRedirect(response, redirect);
                       } else if (page.empty()) {
                           // The site answers a removed or unknown auction with a normal page
                           // saying so.
                           sendPage(response, deletedItemPage(request.site));
                       } else {
                           sendPage(response, page);
                       }
                   });

    // Both picture roles share one store, and each strips its own path prefix before looking up
    // the name.
    for (HostRole role : {HostRole::Picture, HostRole::OutsidePicture}) {
        const std::string_view prefix =
            role == HostRole::Picture ? kPicturePath : kOutsidePicturePath;
        server.addPage(role, Method::Get, std::string(prefix) + "*",
                       [pictures, prefix](const PageRequest& request, httplib::Response& response) {
                           servePicture(request, response, *pictures, prefix);
                       });
    }
    // The spacer and zoom icon are fixed GIF bytes, served only on the picture host at their exact
    // paths.
    server.addPage(HostRole::Picture, Method::Get, std::string(kSpacerPath),
                   [](const PageRequest&, httplib::Response& response) {
                       response.set_content(std::string(PictureStore::spacerGif()), "image/gif");
                   });
    server.addPage(HostRole::Picture, Method::Get, std::string(kZoomIconPath),
                   [](const PageRequest&, httplib::Response& response) {
                       response.set_content(std::string(PictureStore::zoomIconGif()), "image/gif");
                   });
}

}  // namespace sorvikan::sim
