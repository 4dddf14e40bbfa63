#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/html_entities.h"
#include "list_test_support.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"

namespace sorvikan::sim::testing::lists {
namespace {

struct Entry {
    int server = 0;
    std::string id, title, seller;
};

struct ListRead {
    std::vector<Entry> entries;
    int pages = 0;
    // The next links as the pages wrote them, before the host was put in front.
    std::vector<std::string> nextLinks;
    bool emptyListing = false;
};

// The import's reading: list page after list page through the "次の" links, one entry per
// auction link (the id cut at "?"), its anchor text as the title and the seller from the
// "出品者（評価）" block before the next auction's link. nullopt where the import would fail.
std::optional<ListRead> readList(ProgramSide& program, std::string address) {
    const std::string tail = core::itemLinkTail(program.config());
    ListRead out;
    std::map<std::string, std::size_t> index;
    while (!address.empty() && out.pages < 50) {
        auto page = program.get(address);
        if (!page) return std::nullopt;
        const std::string host = core::splitAddress(address)->host;
        ++out.pages;
        site::PageCursor cursor(*page, true);
        if (!cursor.Find(">残り<"_sj, true) && !cursor.Find(">残り時間<"_sj, true)) {
            if (contains(*page, "全出品リスト"_sj) && contains(*page, "一覧はありません"_sj)) {
                out.emptyListing = true;
                return out;
            }
            return std::nullopt;
        }
        std::string linkTail;
        while (cursor.Between(tail, "\"", linkTail)) {
            const auto afterLink = cursor.pos();
            Entry entry;
            std::string number;
            if (cursor.FindBack("<a href=\"http://page") &&
                cursor.Between("<a href=\"http://page", tail, number))
                entry.server = std::atoi(number.c_str());
            cursor.SetPos(afterLink);
            entry.id = linkTail.substr(0, linkTail.find('?'));
            if (entry.id.empty() || entry.id.size() > 14) continue;
            cursor.Between(">", "<", entry.title);
            const auto afterTitle = cursor.pos();
            auto blockEnd = static_cast<std::int32_t>(page->size());
            std::string other;
            for (int k = 0; k < 2 && cursor.Between(tail, "\"", other); ++k) {
                if (other != linkTail) {
                    blockEnd = cursor.pos();
                    break;
                }
            }
            cursor.SetPos(afterTitle);
            if (cursor.Find("出品者（評価）"_sj) && cursor.pos() < blockEnd)
                cursor.Between(">", "<", entry.seller);
            cursor.SetPos(afterTitle);
            auto [at, fresh] = index.emplace(entry.id, out.entries.size());
            if (fresh) {
                out.entries.push_back(entry);
            } else {
                Entry& known = out.entries[at->second];
                if (known.title.empty()) known.title = entry.title;
                if (known.seller.empty()) known.seller = entry.seller;
            }
        }
        address.clear();
        const std::string marker =
            contains(*page, ">\n次の"_sj) ? std::string(">\n次の"_sj) : std::string(">次の"_sj);
        if (!contains(*page, marker)) break;
        site::PageCursor next(*page, true);
        if (next.Find(marker, true) && next.FindBack("<A HREF=\""))
            next.Between("<A HREF=\"", "\"", address);
        if (address.empty()) break;
        out.nextLinks.push_back(address);
        // "&amp;" in a link is how real HTML writes "&".
        address = core::decodeEntities(address);
        if (!address.starts_with("http")) address = "http://" + host + address;
    }
    return out;
}

std::string eucQuery(std::string_view utf8) {
    return percentEncode(toEucJp(utf8));
}

std::vector<std::string> storeIds(int step, int first) {
    std::vector<std::string> ids;
    for (int i = first; i <= kStoreAuctions; i += step) ids.push_back(storeAuctionId(i));
    return ids;
}

class ListPagesTest : public ListSiteTest {
protected:
    std::string search(const std::string& query) {
        return "http://" + site.server().searchHost() + "/jp/search?" + query;
    }
};

TEST_F(ListPagesTest, ListsArePagedThroughTheirNextLinks) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<std::string> ids;
        int pages;
        bool relativeLinks;
    };
    const Case cases[] = {
        {"seller listing", core::sellerListingUrl(config(), "shop1"), storeIds(1, 1), 3, true},
        {"ascii keyword in any case", search("p=nikon&n=10"), storeIds(2, 1), 3, false},
        {"EUC-JP keyword", search("p=" + eucQuery("レンズ") + "&n=10"), storeIds(2, 2), 3, false},
        {"UTF-8 keyword", search("p=" + percentEncode("レンズ") + "&ei=UTF-8&n=10"), storeIds(2, 2),
         3, false},
        {"two words with a wide space", search("p=" + eucQuery("Nikon　カメラ") + "&n=30"),
         storeIds(2, 1), 1, false},
        // Ended, deleted and suspended sellers' auctions are left out.
        {"category", search("auccat=" + eucQuery("本")), {"a1", "n1"}, 1, false},
        // The wave dash as the pages write it finds the title it came from.
        {"vendor row character", search("p=" + eucQuery("10～20")), {"a1"}, 1, false},
        {"store search", search("seller=shop1&p=No.04"), storeIds(1, 40), 1, false},
        {"no match", search("p=nothing-like-this"), {}, 1, false},
        {"offset past the end", core::sellerListingUrl(config(), "shop1") + "&b=999", {}, 1, false},
    };
    const auto auctions = withData([](const SiteData& data) { return data.auctions; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped on the program, a list address opens the import rather than naming an auction.
        EXPECT_EQ(core::recognizeAuctionUrl(config(), c.start).kind,
                  core::AuctionUrlOutcome::Kind::SitePage);
        const auto read = readList(program, c.start);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->emptyListing);
        EXPECT_EQ(read->pages, c.pages);
        std::vector<std::string> ids;
        for (const Entry& entry : read->entries) {
            ids.push_back(entry.id);
            const Auction& auction = auctions.at(entry.id);
            // Picture and title link make one entry with the title link's text, escaped as
            // the page writes it.
            EXPECT_EQ(core::cp932::toUtf8(entry.title), htmlEscape(auction.title));
            EXPECT_EQ(entry.seller, auction.sellerId);
            EXPECT_EQ(entry.server, auction.serverNumber);
        }
        EXPECT_EQ(ids, c.ids);
        // Search results write their links as real HTML does, seller listings with a bare "&":
        // the program must follow both.
        for (const auto& link : read->nextLinks) {
            EXPECT_EQ(link.starts_with("http"), !c.relativeLinks) << link;
            EXPECT_EQ(link.find("&amp;") != std::string::npos, !c.relativeLinks) << link;
        }
    }
}

TEST_F(ListPagesTest, SellersWithoutRunningAuctionsShowTheEmptyListing) {
    for (const char* seller : {"quiet", "banned"}) {
        SCOPED_TRACE(seller);
        const auto read = readList(program, core::sellerListingUrl(config(), seller));
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->emptyListing);
        EXPECT_TRUE(read->entries.empty());
    }
}

// Whatever a request names, every family answers with a page: missing or unknown ids, text
// that is no text in its code, numbers that are none or far out of range.
TEST_F(ListPagesTest, OddRequestsGetAPlainAnswer) {
    const std::string item = config().itemPageHost();
    struct Case {
        std::string host, path;
        int status;
    };
    const Case cases[] = {
        {config().sellerListHost, "/jp/show/auctions?userID=nobody", 404},
        {config().sellerListHost, "/jp/show/auctions", 404},
        {site.server().searchHost(), "/jp/search?p=%FF%FE", 400},
        {site.server().searchHost(), "/jp/search?p=%E3%83&ei=UTF-8", 400},
        {site.server().searchHost(), "/jp/search?auccat=%8E", 400},
        // Offsets and sizes that are no numbers fall back to the first page of twenty.
        {site.server().searchHost(), "/jp/search?b=-5&n=x", 200},
        {site.server().searchHost(), "/jp/search?b=99999999999999999999&n=1000000", 200},
        {config().sellerListHost, "/jp/user/", 404},
        {config().sellerListHost, "/jp/user/a/b", 404},
        {config().ratingHost, "/jp/show/rating", 404},
        {item, "/jp/show/bid_hist", 404},
        {item, "/jp/show/bid_hist?aID=h1&typ=log&apg=99999999999", 200},
        {item, "/jp/show/bid_hist?aID=h1&typ=log&apg=9999", 200},
        {item, "/jp/show/reviews", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = site.get(c.host, c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
}

}  // namespace
}  // namespace sorvikan::sim::testing::lists
