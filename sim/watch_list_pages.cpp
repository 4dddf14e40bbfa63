/*
 * Serves the status page, the watch list, removal of chosen entries and adding an auction, all for
 * the user that signedInUser finds; when there is none, each handler redirects to the login page.
 * Handlers read or change SiteData only inside request.state.access, copying out what they need,
 * and call markChanged after a change. The list page keeps only running auctions, sorted by end
 * time. watchListBody cuts them into pages of kWatchListPageSize, with previous and next links
 * that carry the "apg" number pageNumber reads back.
 */
#include "sim/watch_list_pages.h"

#include <algorithm>
#include <vector>

#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/login_pages.h"
#include "sim/page_families.h"
#include "sim/site_page.h"
#include "sim/site_paths.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// 1 for a missing, malformed or out-of-range page number.
std::size_t pageNumber(const std::string& text) {
    // Allowing at most six digits keeps the value under a million, so it cannot overflow. "3"
    // gives 3, "0" gives 1, "2a" gives 1 and "1234567" gives 1.
    if (text.empty() || text.size() > 6) return 1;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 1;
        value = value * 10 + std::size_t(c - '0');
    }
    return value == 0 ? 1 : value;
}

void showMyStatus(const PageRequest& request, httplib::Response& response) {
    auto user = signedInUser(request);
    if (!user) {
        sendRedirect(response, core::loginUrl(request.site));
        return;
    }
    // The watch list link is absolute on the status host. The logout address is escaped before it
    // goes into the attribute.
    std::string body = "<H1>マイ・オークション</H1>\n<P>ようこそ、" + htmlEscape(*user) +
                       " さん</P>\n<UL>\n<LI><A HREF=\"http://" + request.site.myStatusHost +
                       std::string(kWatchListPath) +
                       "\">ウォッチリスト</A></LI>\n"
                       "<LI><A HREF=\"" +
                       htmlEscape(core::logoutUrl(request.site)) +
                       "\">ログアウト</A></LI>\n</UL>\n";
    sendPage(response, accountPage("マイ・オークション", body));
}

// Holds a copy of the fields the list shows, taken under access so that the page is built from the
// copy after access returns.
struct WatchRow {
    std::string id;
    std::string title;
    int price = 0;
    int bids = 0;
    WallMicros endTime = 0;
};

std::string watchListBody(const std::vector<WatchRow>& running, std::size_t page, WallMicros now,
                          const core::SiteConfig& site) {
    std::string body = "<H1>ウォッチリスト</H1>\n<P><B>開催中のオークション</B></P>\n";
    if (running.empty()) {
        body += "<P>ウォッチリストに登録しているオークションはありません。</P>\n";
        return body;
    }
    // Rounds up: 45 rows in pages of 20 make 3 pages. A larger request is clamped to the last
    // page, so apg=9 shows rows 41 to 45. pageNumber never gives 0 and running is not empty here,
    // so first cannot wrap below zero.
    const std::size_t pages = (running.size() + kWatchListPageSize - 1) / kWatchListPageSize;
    page = std::min(page, pages);
    const std::size_t first = (page - 1) * kWatchListPageSize;
    const std::size_t last = std::min(first + kWatchListPageSize, running.size());

    // The checkboxes post the chosen ids under the name "aidlist", which removeFromWatchList
    // collects.
    body +=
        "<FORM METHOD=\"post\" ACTION=\"" + std::string(kWatchListRemovePath) +
        "\">\n<TABLE BORDER=\"1\">\n"
        "<TR><TH>選択</TH><TH>商品名</TH><TH>現在の価格</TH><TH>入札</TH><TH>残り時間</TH></TR>\n";
    for (std::size_t i = first; i < last; ++i) {
        const WatchRow& row = running[i];
        // The id, title and link are escaped. The price, bid count and time left come from the
        // copied row.
        body += "<TR><TD><input type=\"checkbox\" name=\"aidlist\" value=\"" + htmlEscape(row.id) +
                "\"></TD><TD><A HREF=\"" + htmlEscape(core::itemPageUrl(site, row.id, 0)) + "\">" +
                htmlEscape(row.title) + "</A></TD><TD>" + yenText(row.price) + "</TD><TD>" +
                std::to_string(row.bids) + "</TD><TD>" + timeLeftText(row.endTime, now) +
                "</TD></TR>\n";
    }
    body += "</TABLE>\n<INPUT TYPE=\"submit\" VALUE=\"選択したオークションを削除\">\n</FORM>\n";
    // For page 3 of 45 rows this reads "41～45件目／45件".
    body += "<P>" + std::to_string(first + 1) + "～" + std::to_string(last) + "件目／" +
            std::to_string(running.size()) + "件</P>\n<P>";
    const std::string size = std::to_string(kWatchListPageSize);
    // The program finds the next page by the line feed between the link's tag and its text.
    if (page > 1)
        body += "<A HREF=\"" + std::string(kWatchListPath) + "?apg=" + std::to_string(page - 1) +
                "\">\n&lt; 前の" + size + "件</A>\n";
    // The next link appears only before the last page, just as the previous link appears only
    // after page 1.
    if (page < pages)
        body += "<A HREF=\"" + std::string(kWatchListPath) + "?apg=" + std::to_string(page + 1) +
                "\">\n次の" + size + "件 &gt;</A>\n";
    body += "</P>\n";
    return body;
}

void showWatchList(const PageRequest& request, httplib::Response& response) {
    auto user = signedInUser(request);
    if (!user) {
        sendRedirect(response, core::loginUrl(request.site));
        return;
    }
    const WallMicros now = request.state.clock().now();
    // Ids whose auction is missing, deleted or ended are skipped here but stay in the stored list.
    std::vector<WatchRow> running = request.state.access([&](const SiteData& data) {
        std::vector<WatchRow> rows;
        auto list = data.watchLists.find(*user);
        if (list == data.watchLists.end()) return rows;
        for (const std::string& id : list->second) {
            const Auction* auction = data.findAuction(id);
            if (!auction || auction->deleted || auction->endedAt(now)) continue;
            rows.push_back(
                {id, auction->title, auction->currentPrice, auction->bidCount, auction->endTime});
        }
        return rows;
    });
    // Sorts by earliest end first. stable_sort keeps list order among auctions that end at the
    // same moment.
    std::stable_sort(running.begin(), running.end(),
                     [](const WatchRow& a, const WatchRow& b) { return a.endTime < b.endTime; });
    sendPage(response,
             accountPage("ウォッチリスト", watchListBody(running, pageNumber(request.param("apg")),
                                                         now, request.site)));
}

void removeFromWatchList(const PageRequest& request, httplib::Response& response) {
    auto user = signedInUser(request);
    if (!user) {
        sendRedirect(response, core::loginUrl(request.site));
        return;
    }
    std::vector<std::string> chosen;
    // Every "aidlist" value is taken. Ids not on the list are ignored, and repeats do no harm.
    for (std::size_t i = 0, n = request.http.get_param_value_count("aidlist"); i < n; ++i)
        chosen.push_back(request.http.get_param_value("aidlist", i));
    request.state.access([&](SiteData& data) {
        auto list = data.watchLists.find(*user);
        if (list == data.watchLists.end()) return;
        // Removes every occurrence of each chosen id and keeps the other entries in order.
        std::erase_if(list->second, [&](const std::string& id) {
            return std::find(chosen.begin(), chosen.end(), id) != chosen.end();
        });
    });
    // Called even when nothing was removed or the user has no list.
    request.state.markChanged();
    // Redirects to the first page of the list, so reloading the result does not post the form
    // again.
    sendRedirect(response, "http://" + request.site.myStatusHost + std::string(kWatchListPath));
}

void addToWatchList(const PageRequest& request, httplib::Response& response) {
    auto user = signedInUser(request);
    if (!user) {
        sendRedirect(response, core::loginUrl(request.site));
        return;
    }
    const std::string auctionId = request.param("aID");
    const WallMicros now = request.state.clock().now();
    // The checks run in this order. So an auction already on a full list gets Already, not Full,
    // and an ended auction gets EndedOnly without the list being looked at.
    enum class Answer { Added, Already, EndedOnly, Missing, Full };
    const Answer answer = request.state.access([&](SiteData& data) {
        const Auction* auction = data.findAuction(auctionId);
        if (!auction || auction->deleted) return Answer::Missing;
        if (auction->endedAt(now)) return Answer::EndedOnly;
        // operator[] creates an empty list at a user's first running auction. Missing or ended
        // auctions return before this line and create no list.
        std::vector<std::string>& list = data.watchLists[*user];
        if (std::find(list.begin(), list.end(), auctionId) != list.end()) return Answer::Already;
        if (list.size() >= kWatchListLimit) return Answer::Full;
        list.push_back(auctionId);
        return Answer::Added;
    });
    std::string text;
    switch (answer) {
        case Answer::Added:
            // Only an actual addition marks the state changed.
            request.state.markChanged();
            text = "ウォッチリストに登録されました。";
            break;
        case Answer::Already:
            text = "このオークションは、すでにウォッチリストに登録されています。";
            break;
        case Answer::EndedOnly:
            text = "ウォッチリストには、開催中のオークションのみ登録できます。";
            break;
        case Answer::Missing:
            text = "指定されたオークションは存在しません。";
            break;
        case Answer::Full:
            text = "ウォッチリストに登録できるオークションは" + std::to_string(kWatchListLimit) +
                   "件までです。";
            break;
    }
    std::string body = "<H1>ウォッチリスト</H1>\n<P>" + text + "</P>\n<P><A HREF=\"http://" +
                       request.site.myStatusHost + std::string(kWatchListPath) +
                       "\">ウォッチリストを見る</A></P>\n";
    // The link back to the auction is left out only when the auction does not exist; an ended
    // auction still gets it.
    if (answer != Answer::Missing)
        body += "<P><A HREF=\"" + htmlEscape(core::itemPageUrl(request.site, auctionId, 0)) +
                "\">オークションのページに戻る</A></P>\n";
    sendPage(response, accountPage("ウォッチリスト", body));
}

}  // namespace

// Only the largest whole unit is shown, rounded down. 47 hours give "1日", 59 minutes 59 seconds
// give "59分" and 30 seconds give "1分". An end time at or before now gives "終了".
std::string timeLeftText(WallMicros endTime, WallMicros now) {
    const WallMicros left = endTime - now;
    if (left <= 0) return "終了";
    constexpr WallMicros kMinute = 60 * kMicrosPerSecond;
    constexpr WallMicros kHour = 60 * kMinute;
    constexpr WallMicros kDay = 24 * kHour;
    if (left >= kDay) return std::to_string(left / kDay) + "日";
    if (left >= kHour) return std::to_string(left / kHour) + "時間";
    // Under a minute still shows as one: the auction has not ended.
    return std::to_string(std::max<WallMicros>(left / kMinute, 1)) + "分";
}

void registerWatchListPages(SiteServer& server) {
    // All four pages are on the status host. Removal is a POST from the list's form; adding is a
    // GET from the item page's link.
    server.addPage(HostRole::MyStatus, Method::Get, std::string(kMyStatusPath), showMyStatus);
    server.addPage(HostRole::MyStatus, Method::Get, std::string(kWatchListPath), showWatchList);
    server.addPage(HostRole::MyStatus, Method::Post, std::string(kWatchListRemovePath),
                   removeFromWatchList);
    server.addPage(HostRole::MyStatus, Method::Get, std::string(kWatchAddPath), addToWatchList);
}

}  // namespace sorvikan::sim
