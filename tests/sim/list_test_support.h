#pragma once

// The catalogue the list, seller, bid history and report pages are tested on: sellers in every
// account state, one store with enough auctions for several list pages, and an auction with a
// long bid log.

#include <cstdio>
#include <string>

#include "account_test_support.h"
#include "sim/site_state.h"

namespace sorvikan::sim::testing::lists {

using account::contains;
using account::ProgramSide;
using namespace sorvikan::core::literals;

inline constexpr int kStoreAuctions = 45;
inline constexpr int kLogLines = 120;
inline constexpr WallMicros kHour = 3600 * kMicrosPerSecond;

// "s001" ... "s045": odd ones are Nikon cameras, even ones Canon lenses; each ends an hour
// after the one before, every third is served by page server 3, every odd one has a picture.
inline std::string storeAuctionId(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "s%03d", i);
    return id;
}
inline std::string storeAuctionTitle(int i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    return (i % 2 ? "Nikon カメラ No." : "キヤノン レンズ No.") + std::string(number);
}

// The log of auction h1: the start, then bids of every kind by three bidders, a minute apart,
// with amounts past the thousands.
inline std::vector<BidLogEntry> sampleLog(WallMicros start) {
    std::vector<BidLogEntry> log;
    log.push_back({start, BidLogEntry::Kind::Start, "", 1000, ""});
    const BidLogEntry::Kind kinds[] = {BidLogEntry::Kind::Bid, BidLogEntry::Kind::AutoBid,
                                       BidLogEntry::Kind::Cancel, BidLogEntry::Kind::Other};
    const char* bidders[] = {"taro", "hanako", "jiro.k"};
    for (int i = 1; i < kLogLines - 1; ++i) {
        BidLogEntry entry{start + i * 60 * kMicrosPerSecond, kinds[i % 4], bidders[i % 3],
                          1000 + i * 250, ""};
        if (entry.kind == BidLogEntry::Kind::Other) entry.text = "入札額の訂正";
        log.push_back(entry);
    }
    log.push_back(
        {start + kLogLines * 60 * kMicrosPerSecond, BidLogEntry::Kind::BuyNow, "taro", 123456, ""});
    return log;
}

inline SiteData listCatalogue(WallMicros now) {
    SiteData data;
    data.users["taro"] = User{"taro", "tar0-pass"};
    const auto seller = [&](std::string id, int good, int bad, bool isNew, bool isStore,
                            bool suspended = false) {
        Seller s{id, good - bad, good, bad, isNew, isStore};
        s.suspended = suspended;
        data.sellers[id] = s;
    };
    seller("shop1", 120, 3, false, true);
    seller("alice", 5, 0, false, false);
    seller("zero", 0, 2, false, false);
    seller("newbie", 0, 0, true, false);
    seller("newstore", 0, 0, true, true);
    seller("quiet", 1, 0, false, false);
    seller("banned", 3, 0, false, false, true);

    const auto add = [&](std::string id, std::string sellerId, std::string title,
                         std::string category, WallMicros end) -> Auction& {
        Auction& a = data.auctions[id];
        a.id = id;
        a.sellerId = std::move(sellerId);
        a.title = std::move(title);
        a.category1 = std::move(category);
        a.startPrice = a.currentPrice = 1000;
        a.endTime = end;
        return a;
    };
    for (int i = 1; i <= kStoreAuctions; ++i) {
        Auction& a = add(storeAuctionId(i), "shop1", storeAuctionTitle(i), "家電", now + i * kHour);
        a.serverNumber = i % 3 == 0 ? 3 : 0;
        if (i % 2) a.pictures = {"/i/" + a.id + "_80x60.jpg"};
        a.bidCount = i % 5;
        a.currentPrice = 1000 + i * 100;
    }
    add("a1", "alice", "文庫本 まとめて 10～20冊", "本", now + 50 * kHour);
    add("a2", "alice", "終わった本", "本", now - kHour);
    add("a3", "alice", "消された本", "本", now + 50 * kHour).deleted = true;
    add("n1", "newbie", "絵本 <上巻> & 下巻", "本", now + 51 * kHour);
    add("q1", "quiet", "売れた本", "本", now - 2 * kHour);
    add("b1", "banned", "止められた本", "本", now + 52 * kHour);
    add("h1", "alice", "入札の多い品", "おもちゃ", now + 60 * kHour).log =
        sampleLog(now - 3 * 24 * kHour);
    add("h0", "alice", "入札のない品", "おもちゃ", now + 61 * kHour);
    return data;
}

// A running site with listCatalogue and the program's side of one user.
class ListSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.started());
        site.server().setCatalogue(listCatalogue(site.server().state().clock().now()));
    }
    const core::SiteConfig& config() { return site.server().site(); }
    template <class F>
    decltype(auto) withData(F&& f) {
        return site.server().state().access(std::forward<F>(f));
    }

    RunningSite site;
    ProgramSide program{site, "taro"};
};

}  // namespace sorvikan::sim::testing::lists
