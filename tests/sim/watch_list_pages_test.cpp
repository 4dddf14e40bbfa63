/*
 * Drives the simulated site's watch-list pages the way the program does. A ProgramSide follows the
 * status page's link and then the next-page links, and it registers auctions through the item
 * page's add link. SetUp replaces the catalogue and signs taro in before each test. The tests
 * cover paging through 44 running entries, the empty-list page, the answers to new, repeated,
 * ended and signed-out registrations, and removing chosen entries. timeLeftText is checked on its
 * own for its choice of unit.
 */
#include "sim/watch_list_pages.h"

#include <gtest/gtest.h>

#include "account_test_support.h"
#include "sim/site_paths.h"

namespace sorvikan::sim::testing::account {
namespace {

// The watch-list reading the program does: the status page's link, then page after page
// through the "次の" links. nullopt where the program would report an unreadable answer.
std::optional<std::vector<std::string>> readWatchList(ProgramSide& program,
                                                      int* pagesRead = nullptr) {
    // A failed fetch, and any page that lacks the expected markers, gives nullopt. Callers can
    // therefore tell an unreadable list from an empty vector.
    auto status = program.get(core::myStatusUrl(program.config()));
    if (!status) return std::nullopt;
    site::PageCursor cursor(*status, true);
    std::string link;
    // The link is the anchor just before the watch-list label: Find moves to the label, FindBack
    // returns to the anchor's start, and Between takes the quoted address.
    if (!cursor.Find(">ウォッチリスト<"_sj, true) || !cursor.FindBack("<A HREF=\"") ||
        !cursor.Between("<A HREF=\"", "\"", link) || link.empty())
        return std::nullopt;
    std::vector<std::string> ids;
    // After 100 pages the reader gives nullopt, so a site that keeps linking onward cannot keep it
    // looping.
    for (int pages = 1; pages <= 100; ++pages) {
        if (pagesRead) *pagesRead = pages;
        auto page = program.get(link);
        if (!page) return std::nullopt;
        // The host is taken from the current link before the link is replaced, so that a relative
        // next link can be made absolute below.
        auto host = core::splitAddress(link)->host;
        if (!contains(*page, "開催中のオークション"_sj)) return std::nullopt;
        site::PageCursor rows(*page, true);
        // A page without the time-left heading has no table. It is an empty list only when the
        // page also says that nothing is registered.
        if (!rows.Find(">残り時間<"_sj, true)) {
            if (contains(*page, "登録しているオークションはありません"_sj)) return ids;
            return std::nullopt;
        }
        std::string id;
        while (rows.Between("name=\"aidlist\" value=\"", "\"", id)) ids.push_back(id);
        // When the next-page text is missing, the list is complete.
        if (!contains(*page, ">\n次の"_sj)) return ids;
        site::PageCursor next(*page, true);
        link.clear();
        if (next.Find(">\n次の"_sj, true) && next.FindBack("<A HREF=\""))
            next.Between("<A HREF=\"", "\"", link);
        if (link.empty()) return ids;
        if (!link.starts_with("http")) link = "http://" + host + link;
    }
    return std::nullopt;
}

class WatchListPagesTest : public AccountSiteTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.started());
        site.server().setCatalogue(accountCatalogue(now(), 50));
        // The member page heading in the login answer shows taro is signed in for the rest of the
        // test.
        ASSERT_TRUE(
            contains(taro.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    }
    // The registration job: the item page's link, then the answer page.
    std::optional<std::string> registerAuction(ProgramSide& program, const std::string& id) {
        auto item = program.get(core::itemPageUrl(program.config(), id, 0));
        if (!item) return std::nullopt;
        site::PageCursor cursor(*item, true);
        std::string link;
        if (!cursor.Find(">ウォッチリストに追加<"_sj, true) || !cursor.FindBack("<A HREF=\"") ||
            !cursor.Between("<A HREF=\"", "\"", link) || link.empty())
            return std::nullopt;
        // The answer page is returned whole so that the tests can look for each registration
        // message in it.
        return program.get(link);
    }

    ProgramSide taro{site, "taro"};
};

TEST_F(WatchListPagesTest, ManyAuctionsAreReadPageByPage) {
    // 44 running auctions, ending in reverse order of their ids, and three that have ended.
    const WallMicros start = now();
    // Auctions 7, 27 and 47 (i % 20 == 7) end one microsecond before start. The others end (100 -
    // i) hours later, so a higher id ends sooner.
    withData([&](SiteData& data) {
        std::vector<std::string>& list = data.watchLists["taro"];
        for (int i = 1; i <= 47; ++i) {
            Auction& auction = *data.findAuction("x" + std::to_string(1000 + i));
            auction.endTime = start + (100 - i) * 3600 * kMicrosPerSecond;
            if (i % 20 == 7) auction.endTime = start - 1;
            list.push_back(auction.id);
        }
    });
    int pages = 0;
    auto ids = readWatchList(taro, &pages);
    ASSERT_TRUE(ids);
    // The 44 entries must take exactly three pages; the page size is set by the server.
    EXPECT_EQ(pages, 3);
    std::vector<std::string> expected;
    // The expected order is soonest end first: ids from 1046 down to 1001, without 1007, 1027 and
    // 1047.
    for (int i = 47; i >= 1; --i)
        if (i % 20 != 7) expected.push_back("x" + std::to_string(1000 + i));
    EXPECT_EQ(*ids, expected);
    ASSERT_EQ(expected.size(), 44u);
}

TEST_F(WatchListPagesTest, AnEmptyListSaysSo) {
    auto page = taro.get("http://" + taro.config().myStatusHost + std::string(kWatchListPath));
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "開催中のオークション"_sj));
    EXPECT_TRUE(contains(*page, "登録しているオークションはありません"_sj));
    EXPECT_FALSE(contains(*page, ">残り時間<"_sj));
    auto ids = readWatchList(taro);
    ASSERT_TRUE(ids);
    EXPECT_TRUE(ids->empty());
}

TEST_F(WatchListPagesTest, RegistrationAnswers) {
    // x1003 is ended before it is registered, which produces the ended answer.
    withData([&](SiteData& data) { data.findAuction("x1003")->endTime = now() - 1; });
    ProgramSide stranger(site, "nobody");
    struct Case {
        const char* what;
        ProgramSide* program;
        std::string id;
        std::string_view expected;  // code page 932; empty: none of the three answers
    };
    const Case cases[] = {
        {"first time", &taro, "x1001", "ウォッチリストに登録されました"_sj},
        {"second time", &taro, "x1001", "すでにウォッチリストに登録されています"_sj},
        {"another auction", &taro, "x1002", "ウォッチリストに登録されました"_sj},
        {"ended", &taro, "x1003", "開催中のオークションのみ登録できます"_sj},
        {"not signed in", &stranger, "x1004", ""},
    };
    // The cases run in order, and "second time" relies on "first time" having registered x1001.
    for (const Case& c : cases) {
        auto page = registerAuction(*c.program, c.id);
        ASSERT_TRUE(page) << c.what;
        // Each page must hold exactly the expected answer and none of the other two. An empty
        // expected string matches none of them.
        for (std::string_view answer :
             {"ウォッチリストに登録されました"_sj, "すでにウォッチリストに登録されています"_sj,
              "開催中のオークションのみ登録できます"_sj})
            EXPECT_EQ(contains(*page, answer), answer == c.expected) << c.what;
    }
    // Only the two accepted registrations are stored; the repeat, the ended auction and the
    // stranger's attempt add nothing to taro's list.
    EXPECT_EQ(withData([](SiteData& data) { return data.watchLists["taro"]; }),
              (std::vector<std::string>{"x1001", "x1002"}));
    EXPECT_EQ(readWatchList(taro), (std::vector<std::string>{"x1001", "x1002"}));
    // Without a sign-in the status page is the login form: the program's reader gives up.
    EXPECT_FALSE(readWatchList(stranger));
}

TEST_F(WatchListPagesTest, RemovingChosenEntries) {
    // Three auctions are registered, then one body with two aidlist fields removes x1001 and x1003
    // together.
    for (const char* id : {"x1001", "x1002", "x1003"}) ASSERT_TRUE(registerAuction(taro, id));
    auto page =
        taro.post("http://" + taro.config().myStatusHost + std::string(kWatchListRemovePath),
                  "aidlist=x1001&aidlist=x1003");
    ASSERT_TRUE(page);
    EXPECT_EQ(readWatchList(taro), (std::vector<std::string>{"x1002"}));
}

TEST(TimeLeftText, LargestWholeUnit) {
    constexpr WallMicros kMinute = 60 * kMicrosPerSecond;
    const std::pair<WallMicros, const char*> cases[] = {
        {0, "終了"},
        {-5, "終了"},
        {1, "1分"},
        {59 * kMinute, "59分"},
        {60 * kMinute, "1時間"},
        {47 * 60 * kMinute, "1日"},
        {48 * 60 * kMinute, "2日"},
    };
    // The difference between the two arguments picks the unit. One microsecond left shows 1分, so
    // part of a minute rounds up; 47 hours shows 1日, so days round down.
    for (auto [left, text] : cases)
        EXPECT_EQ(timeLeftText(1000 * kMinute + left, 1000 * kMinute), text) << left;
}

}  // namespace
}  // namespace sorvikan::sim::testing::account
