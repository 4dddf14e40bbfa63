// The watch-list pages and the registration answers, written as the site writes them and read
// as the program reads them (EUC-JP on the wire, code page 932 in the reader).

#include "site/watch_list_reader.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/cp932.h"
#include "core/text_table.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

// Turns test text into what the reader gets: UTF-8 to EUC-JP as the site sends it, then to code
// page 932 as the client converts it.
std::string page(std::string_view utf8) {
    return net::EucToSjis(testing::eucJp(utf8));
}

// The list address is the link whose text is ウォッチリスト, returned as written.
TEST(WatchListReader, StatusPageNamesTheList) {
    EXPECT_EQ(readWatchListLink(
                  page("<UL><LI><A HREF=\"http://my.x/jp/show/watchlist\">ウォッチリスト</A></LI>"
                       "<LI><a href=\"/out\">ログアウト</a></LI></UL>")),
              "http://my.x/jp/show/watchlist");
    // The site's login page instead of the status page: no list.
    EXPECT_EQ(readWatchListLink(page("<H1>ログイン</H1><form action=\"x\">")), "");
}

TEST(WatchListReader, ListPages) {
    // A header row plus three checkbox rows. The row with an empty value gives no id, and the
    // upper-case row reads the same as the lower-case ones.
    const std::string rows =
        "<TR><TH>選択</TH><TH>残り時間</TH></TR>\n"
        "<TR><TD><input type=\"checkbox\" name=\"aidlist\" value=\"x1001\"></TD><TD>2日</TD></TR>\n"
        "<TR><TD><INPUT TYPE=\"checkbox\" NAME=\"aidlist\" VALUE=\"x1002\"></TD><TD>5分</TD></TR>\n"
        "<TR><TD><input type=\"checkbox\" name=\"aidlist\" value=\"\"></TD><TD>5分</TD></TR>\n";
    struct Case {
        const char* name;
        std::string page;
        WatchListPage::Kind kind;
        std::vector<std::string> ids;
        std::string next;
    };
    // Only a link reading 次の20件 is taken as the next page, so a page with just a previous link has
    // an empty nextLink. A heading with neither rows nor the empty-list note is Invalid, not
    // Empty.
    const std::vector<Case> cases = {
        {"first of several pages",
         "<B>開催中のオークション</B>" + rows +
             "<A HREF=\"/jp/show/watchlist?apg=2\">\n次の20件 &gt;</A>",
         WatchListPage::Kind::Entries,
         {"x1001", "x1002"},
         "/jp/show/watchlist?apg=2"},
        {"last page: a previous link only",
         "<B>開催中のオークション</B>" + rows +
             "<A HREF=\"/jp/show/watchlist?apg=1\">\n&lt; 前の20件</A>",
         WatchListPage::Kind::Entries,
         {"x1001", "x1002"},
         ""},
        {"empty list",
         "<B>開催中のオークション</B><P>ウォッチリストに登録しているオークションはありません。</P>",
         WatchListPage::Kind::Empty,
         {},
         ""},
        {"no list at all", "<H1>ログイン</H1>", WatchListPage::Kind::Invalid, {}, ""},
        {"list heading without rows or the empty note",
         "<B>開催中のオークション</B><P>メンテナンス中</P>",
         WatchListPage::Kind::Invalid,
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchListPage reading = readWatchListPage(page(c.page));
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_EQ(reading.auctionIds, c.ids);
        EXPECT_EQ(reading.nextLink, c.next);
    }
}

// The add link is found by its text, not by being the first link. A deleted auction's page has
// none and gives an empty string.
TEST(WatchListReader, ItemPageLinkAndAnswers) {
    EXPECT_EQ(
        readWatchAddLink(page("<a href=\"/bid\">入札</a><small><A HREF=\"http://my.x/jp/config/"
                              "watchlist_add?aID=x1\">ウォッチリストに追加</A></small>")),
        "http://my.x/jp/config/watchlist_add?aID=x1");
    EXPECT_EQ(readWatchAddLink(page("<p>このオークションは削除されました</p>")), "");

    struct Case {
        const char* answer;
        WatchAddAnswer kind;
        std::optional<core::TextId> text;
    };
    // Each answer page maps to a kind and its error text. Added has no text, and an unrecognized
    // page is Unknown with BadResponse.
    const Case cases[] = {
        {"<P>ウォッチリストに登録されました。</P>", WatchAddAnswer::Added, std::nullopt},
        {"<P>このオークションは、すでにウォッチリストに登録されています。</P>",
         WatchAddAnswer::AlreadyListed, core::TextId::AlreadyWatched},
        {"<P>ウォッチリストには、開催中のオークションのみ登録できます。</P>", WatchAddAnswer::Ended,
         core::TextId::WatchAuctionEnded},
        {"<H1>ログイン</H1>", WatchAddAnswer::Unknown, core::TextId::BadResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const WatchAddAnswer kind = readWatchAddAnswer(page(c.answer));
        EXPECT_EQ(kind, c.kind);
        // watchAddError gives an empty string for Added.
        EXPECT_EQ(watchAddError(kind), c.text ? std::string(core::text(*c.text)) : std::string());
    }
}

}  // namespace
}  // namespace sorvikan::site
