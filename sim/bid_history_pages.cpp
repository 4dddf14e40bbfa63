// An auction's bid history: the summary of its bidders, and the detailed log (typ=log), one
// "[" line per event, fifty to a page with relative "次の" links from page to page.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/account_page.h"
#include "sim/page_families.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

constexpr int kLinesPerPage = 50;
constexpr std::string_view kHistoryPath = "/jp/show/bid_hist";

struct History {
    std::string title;
    std::vector<BidLogEntry> log;
};

std::string actionText(const BidLogEntry& entry) {
    switch (entry.kind) {
        case BidLogEntry::Kind::Start:
            return "オークション開始";
        case BidLogEntry::Kind::Bid:
            return "入札";
        case BidLogEntry::Kind::AutoBid:
            return "自動入札";
        case BidLogEntry::Kind::BuyNow:
            return "入札して落札";
        case BidLogEntry::Kind::Cancel:
            return "入札の取り消し";
        case BidLogEntry::Kind::Other:
            break;
    }
    // The line's own wording: the reader ends the action at "。" and the line at a tag.
    std::string text = entry.text.empty() ? "その他" : entry.text;
    for (std::size_t at; (at = text.find("。")) != std::string::npos;) text.replace(at, 3, "．");
    return text;
}

// "[12月 24日 21時 5分] bidder 入札。 1,200"; the start line names no bidder and writes its
// price after "で".
std::string logLine(const BidLogEntry& entry) {
    std::string line = "[" + siteDateText(entry.time) + "] ";
    if (entry.kind == BidLogEntry::Kind::Start) {
        line += "オークション開始 で " + withCommas(entry.amount);
    } else {
        line += htmlEscape(entry.bidder.empty() ? std::string("-") : entry.bidder) + " " +
                htmlEscape(actionText(entry)) + "。 " + withCommas(entry.amount);
    }
    return line;
}

std::string historyLink(const std::string& auctionId, int page) {
    std::string link = std::string(kHistoryPath) + "?aID=" + percentEncode(auctionId) + "&typ=log";
    if (page > 1) link += "&apg=" + std::to_string(page);
    return link;
}

std::string logBody(const std::string& auctionId, const History& history, int page) {
    const int total = static_cast<int>(history.log.size());
    const int pages = std::max(1, (total + kLinesPerPage - 1) / kLinesPerPage);
    const int first = (page - 1) * kLinesPerPage;
    const int end = std::min(total, first + kLinesPerPage);
    std::string html = "<h2>" + htmlEscape(history.title) + "</h2>\n<p>オークションID：" +
                       htmlEscape(auctionId) + "　（" + std::to_string(std::min(page, pages)) +
                       "/" + std::to_string(pages) +
                       "ページ）</p>\n<table border=0><tr><td>\n"
                       "<b>入札の記録：</b><br>\n";
    for (int i = first; i < end; ++i) html += logLine(history.log[i]) + "<br>\n";
    html += "</td></tr></table>\n<p>";
    if (page > 1) {
        html += "<a href=\"" + historyLink(auctionId, std::min(page - 1, pages)) + "\">前の" +
                std::to_string(kLinesPerPage) + "件</a>\n";
    }
    // Relative, and with the text on a line of its own after the tag: both are how the site
    // writes this link, and the reader completes the address with the host it asked.
    if (end < total) {
        html += "<a href=\"" + historyLink(auctionId, page + 1) + "\">\n次の" +
                std::to_string(std::min(kLinesPerPage, total - end)) + "件</a>";
    }
    html += "</p>\n";
    return html;
}

// The bidders with their highest amounts, highest first.
std::string summaryBody(const std::string& auctionId, const History& history) {
    std::map<std::string, int> highest;
    for (const auto& entry : history.log) {
        if (entry.kind != BidLogEntry::Kind::Bid && entry.kind != BidLogEntry::Kind::AutoBid &&
            entry.kind != BidLogEntry::Kind::BuyNow)
            continue;
        int& amount = highest[entry.bidder];
        amount = std::max(amount, entry.amount);
    }
    std::vector<std::pair<std::string, int>> bidders(highest.begin(), highest.end());
    std::stable_sort(bidders.begin(), bidders.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string html = "<h2>" + htmlEscape(history.title) + "</h2>\n<p>オークションID：" +
                       htmlEscape(auctionId) + "</p>\n";
    if (bidders.empty()) {
        html += "<p>入札はまだありません。</p>\n";
    } else {
        html += "<table border=1 cellpadding=3>\n<tr><th>入札者</th><th>最高入札額</th></tr>\n";
        for (const auto& [bidder, amount] : bidders)
            html += "<tr><td>" + htmlEscape(bidder) + "</td><td align=right>" + yenText(amount) +
                    "</td></tr>\n";
        html += "</table>\n";
    }
    html += "<p><a href=\"" + historyLink(auctionId, 1) + "\">詳細な入札履歴</a></p>\n";
    return html;
}

void historyPage(const PageRequest& request, httplib::Response& response) {
    const std::string auctionId = request.param("aID");
    const std::optional<History> history =
        request.state.access([&](const SiteData& data) -> std::optional<History> {
            const Auction* auction = data.findAuction(auctionId);
            if (!auction || auction->deleted) return std::nullopt;
            return History{auction->title, auction->log};
        });
    if (!history) {
        sendPage(response,
                 accountPage("入札履歴", "<p>オークションにアクセスできませんでした。</p>\n"), 404);
        return;
    }
    const std::string title = "入札履歴 - " + history->title;
    if (request.param("typ") != "log") {
        sendPage(response, accountPage(title, summaryBody(auctionId, *history)));
        return;
    }
    const int page = queryNumber(request.param("apg"), 1, 1, 1'000'000);
    sendPage(response, accountPage(title, logBody(auctionId, *history, page)));
}

}  // namespace

void registerBidHistoryPages(SiteServer& server) {
    server.addPage(HostRole::ItemPage, Method::Get, std::string(kHistoryPath), historyPage);
}

}  // namespace sorvikan::sim
