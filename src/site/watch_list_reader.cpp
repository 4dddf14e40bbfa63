/*
 * Reads the site's watch-list pages by plain text search. It finds the status page's link to the
 * list, each list page's auction IDs and next link, an item page's add link, and the page the site
 * answers an add with. Each reader looks at one page's text only, so a caller walks the list by
 * following nextLink until it comes back empty. The caller turns an add answer into the job's
 * error text with watchAddError.
 */
#include "site/watch_list_reader.h"

#include "core/cp932_literal.h"
#include "core/text_table.h"
#include "site/marked_link.h"
#include "site/page_cursor.h"

namespace sorvikan::site {

using namespace core::literals;

namespace {

// The site writes its "next" link with a line feed between the tag and the text.
constexpr std::string_view kNextMarker = ">\n次の"_sj;

}  // namespace

std::string readWatchListLink(std::string_view statusPage) {
    return markedLink(statusPage, ">ウォッチリスト<"_sj);
}

WatchListPage readWatchListPage(std::string_view page) {
    WatchListPage reading;
    // A page without this heading, such as a login page, stays Invalid with no IDs.
    if (!pageContains(page, "開催中のオークション"_sj)) return reading;
    PageCursor cursor(page, true);
    // Without the column header there are no rows. The page counts as Empty only when it also
    // carries the site's no-auctions notice; otherwise it stays Invalid.
    if (!cursor.Find(">残り時間<"_sj, true)) {
        if (pageContains(page, "登録しているオークションはありません"_sj))
            reading.kind = WatchListPage::Kind::Empty;
        return reading;
    }
    reading.kind = WatchListPage::Kind::Entries;
    std::string id;
    // Each aidlist value field gives one auction ID, read in page order after the header. The loop
    // ends when Between finds no further field.
    while (cursor.Between(R"(name="aidlist" value=")", "\"", id)) {
        // A row without an auction ID names nothing the list could take.
        if (!id.empty()) reading.auctionIds.push_back(id);
    }
    // The marker is checked first, so a last page keeps nextLink empty.
    if (pageContains(page, kNextMarker)) reading.nextLink = markedLink(page, kNextMarker);
    return reading;
}

std::string readWatchAddLink(std::string_view itemPage) {
    return markedLink(itemPage, ">ウォッチリストに追加<"_sj);
}

WatchAddAnswer readWatchAddAnswer(std::string_view page) {
    // The first notice found decides the answer. A page with none of the three is Unknown.
    if (pageContains(page, "すでにウォッチリストに登録されています"_sj))
        return WatchAddAnswer::AlreadyListed;
    if (pageContains(page, "開催中のオークションのみ登録できます"_sj)) return WatchAddAnswer::Ended;
    if (pageContains(page, "ウォッチリストに登録されました"_sj)) return WatchAddAnswer::Added;
    return WatchAddAnswer::Unknown;
}

std::string watchAddError(WatchAddAnswer answer) {
    switch (answer) {
        case WatchAddAnswer::Added:
            return {};
        case WatchAddAnswer::AlreadyListed:
            return std::string(core::text(core::TextId::AlreadyWatched));
        case WatchAddAnswer::Ended:
            return std::string(core::text(core::TextId::WatchAuctionEnded));
        case WatchAddAnswer::Unknown:
            break;
    }
    // Unknown leaves the switch and gets the bad-response text, as would any value outside the
    // enum.
    return std::string(core::text(core::TextId::BadResponse));
}

}  // namespace sorvikan::site
