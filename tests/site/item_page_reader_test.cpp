/*
 * Checks readItemPage and applyItemPage. readItemPage sorts an item page into an auction, a
 * deleted auction or a page without data, then reads the auction's fields. applyItemPage copies
 * such a reading onto an AucItem. Fixture pages come from loadPage; auctionPage builds a minimal
 * auction table so single rows can be varied. A reading overwrites only what the page states, and
 * the stored display page gets the given page address as its base.
 */
#include "site/item_page_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/cp932_text.h"
#include "core/auc_item.h"
#include "core/cp932_literal.h"
#include "core/person.h"
#include "core/person_list.h"
#include "core/text_table.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
using testing::december;
using testing::loadPage;

using test::sj;

// The payment bits 4 and 16 match the bank markers mapped in PaymentMarkersAnywhereOnThePage.
TEST(ItemPageReader, EndedAuctionWithoutWinner) {
    const std::string page = loadPage("item_ended.html");
    ItemPageReading r = readItemPage(page, december());
    ASSERT_EQ(r.kind, ItemPageReading::Kind::Auction);
    EXPECT_EQ(r.IsStore, 1);
    EXPECT_EQ(r.PaymentMethods, 4u | 16u);
    EXPECT_EQ(r.Category1, sj("コンピュータ"_sj));
    EXPECT_EQ(r.Category2, sj("ノートパソコン"_sj));
    EXPECT_EQ(r.Title, sj("ThinkPad X40 ジャンク"_sj));
    EXPECT_EQ(r.SellerId, "pc_shop");
    EXPECT_EQ(r.SellerRating, 1234);
    EXPECT_EQ(r.CurrentPrice, 12000);
    // The label after the empty winner cell is not taken for the winner, and the fields after
    // it are still found.
    EXPECT_EQ(r.Ended, 1);
    EXPECT_EQ(r.HighestBidder, "");
    EXPECT_EQ(r.BuyNowPrice, 30000);
    EXPECT_EQ(r.Quantity, 1);
    EXPECT_EQ(r.BidCount, 1003);
    EXPECT_EQ(r.StartPrice, 1000);
    EXPECT_EQ(r.Region, sj(core::text(core::TextId::Private)));
    // January read in December belongs to the next year.
    EXPECT_EQ(r.EndTime, core::OleDate::fromParts(2027, 1, 5, 22, 30, 0));
    EXPECT_EQ(r.NoExtension, 1);
    EXPECT_EQ(r.HasReserve, 1);
    // The empty table after the dealing link is passed over for the first one with text.
    EXPECT_EQ(r.Description,
              sj("商品説明 動作未確認です。 ジャンク扱いで。 よろしく お願いします。 "_sj));
}

// A second fixture with no second category, the new-seller rating constant, two items for sale and
// no bids. None of the description links appears on it, so Description stays empty.
TEST(ItemPageReader, RunningAuctionOfNewSeller) {
    const std::string page = loadPage("item_running.html");
    ItemPageReading r = readItemPage(page, december());
    ASSERT_EQ(r.kind, ItemPageReading::Kind::Auction);
    EXPECT_EQ(r.IsStore, 0);
    EXPECT_EQ(r.PaymentMethods, 2u | 8u);
    EXPECT_EQ(r.Category1, sj("ファッション"_sj));
    EXPECT_EQ(r.Category2, "");
    EXPECT_EQ(r.Title, sj("正絹 着物 帯 セット"_sj));
    EXPECT_EQ(r.SellerId, "kimono_ya");
    EXPECT_EQ(r.SellerRating, core::AucItem::kNewSellerRating);
    EXPECT_EQ(r.CurrentPrice, 0) << "a price without the yen sign is not read";
    EXPECT_EQ(r.HighestBidder, "");
    EXPECT_EQ(r.Ended, 0);
    EXPECT_EQ(r.Quantity, 2);
    EXPECT_EQ(r.BidCount, 0);
    EXPECT_EQ(r.StartPrice, 12000);
    EXPECT_EQ(r.Region, sj("京都府"_sj));
    EXPECT_EQ(r.EndTime, core::OleDate::fromParts(2026, 12, 30, 9, 5, 0));
    EXPECT_EQ(r.NoExtension, 0);
    EXPECT_EQ(r.HasReserve, 0) << "the reserve is only there while it is not reached";
    EXPECT_EQ(r.Description, "") << "none of the three links is on the page";
}

// One auction table, varied one row at a time.
std::string auctionPage(std::string_view rows) {
    // The seller row with its exact-case marker makes the page an auction. The rating 10 and the
    // closing quantity row of 3 let each case check that its own rows leave neighbouring fields
    // alone.
    return sj("<html><body><table><tr><td>出品者（<SMALL>評価</SMALL>）：</td><td><a>s1</a> （<a>10</a>）</td></tr>"_sj) +
           std::string(rows) + sj("<tr><td>数量：</td><td>3</td></tr></table></body></html>"_sj);
}

// A highest-bidder row means a running auction and a winner row an ended one. "なし" in the winner
// cell leaves the bidder empty but still marks the auction ended. None of these pages has a title
// or end time, so both stay unset.
TEST(ItemPageReader, RowVariants) {
    struct Case {
        std::string rows;
        std::string bidder;
        std::int16_t ended;
        std::int32_t rating, quantity;
    } cases[] = {
        {sj("<tr><td>最高額入札者：</td><td><a>bidder_1</a></td></tr>"_sj), "bidder_1", 0, 10, 3},
        {sj("<tr><td>落札者：</td><td><a>winner_9</a></td></tr>"_sj), "winner_9", 1, 10, 3},
        {sj("<tr><td>落札者：</td><td>なし</td></tr>"_sj), "", 1, 10, 3},
        // Case of the marker does not matter to FindText; "ｱ" is a one-byte kana, so an ID.
        {sj("<TR><TD>落札者：</TD><TD>ｱｲ</TD></TR>"_sj), sj("ｱｲ"_sj), 1, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ItemPageReading r = readItemPage(auctionPage(c.rows), december());
        EXPECT_EQ(r.HighestBidder, c.bidder);
        EXPECT_EQ(r.Ended, c.ended);
        EXPECT_EQ(r.SellerRating, c.rating);
        EXPECT_EQ(r.Quantity, c.quantity);
        EXPECT_FALSE(r.Title.has_value());
        EXPECT_EQ(r.EndTime, ItemPageReading::kNoEndTime);
    }
}

// Bits by marker, as the cases show: イーバンク 2, ジャパンネット 4, みずほ 8, 三菱東京UFJ 16. A bank name counts
// only when "・" starts the marker, and a repeated marker sets its bit once.
TEST(ItemPageReader, PaymentMarkersAnywhereOnThePage) {
    // A marker counts wherever it starts a character, before or after the auction table, once
    // or many times, next to another or to a lone ending.
    struct Case {
        const char* name;
        std::string before, after;
        std::uint32_t bits;
    } cases[] = {
        {"none", "", sj("<p>銀行対応 みずほ銀行対応</p>"_sj), 0},
        {"before the table", sj("・みずほ銀行対応"_sj), "", 8},
        {"after the table", "", sj("<p>・三菱東京UFJ銀行対応</p>"_sj), 16},
        {"side by side", sj("・イーバンク銀行対応・ジャパンネット銀行対応"_sj),
         sj("・みずほ銀行対応・三菱東京UFJ銀行対応・みずほ銀行対応"_sj), 2 | 4 | 8 | 16},
        {"after a lone ending", sj("銀行対応銀行対応"_sj), sj("x・ジャパンネット銀行対応"_sj), 4},
        // 0x81 pairs with the first byte of "・", so the marker starts inside a character.
        {"inside a character", "", "\x81" + sj("・イーバンク銀行対応"_sj), 0},
        {"inside, then whole", "\x81" + sj("・みずほ銀行対応"_sj), sj("<p>・みずほ銀行対応</p>"_sj),
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The markers are placed before and after the auction table, which itself carries none.
        ItemPageReading r = readItemPage(c.before + auctionPage("") + c.after, december());
        ASSERT_EQ(r.kind, ItemPageReading::Kind::Auction);
        EXPECT_EQ(r.PaymentMethods, c.bits);
    }
}

// Besides the deleted fixture, any page without the seller marker, even an empty one, reads as
// NoData.
TEST(ItemPageReader, PagesThatAreNoAuction) {
    EXPECT_EQ(readItemPage(loadPage("item_deleted.html"), december()).kind,
              ItemPageReading::Kind::Deleted);
    EXPECT_EQ(readItemPage("<html>busy</html>", december()).kind, ItemPageReading::Kind::NoData);
    // The seller marker is searched with case.
    EXPECT_EQ(readItemPage(sj(">出品者（<small>評価</small>）："_sj), december()).kind,
              ItemPageReading::Kind::NoData);
    EXPECT_EQ(readItemPage("", december()).kind, ItemPageReading::Kind::NoData);
}

// After the dealing link come 10000 nested table openings closed only once, so no description
// table is complete. The reading must still finish, with an empty description and the quantity
// read from the table above.
TEST(ItemPageReader, BrokenDescriptionTablesEndTheSearch) {
    std::string page = auctionPage("") + sj("<a>取引ナビ</a>"_sj);
    for (int i = 0; i < 10000; ++i) page += "<table><tr><td>";
    page += "</table>";
    ItemPageReading r = readItemPage(page, december());
    EXPECT_EQ(r.Description, "");
    EXPECT_EQ(r.Quantity, 3);
}

// Each test starts from an item with ID "b12345678", title "old title" and seller "old_seller",
// created against the fixture's own seller list.
class ApplyItemPage : public ::testing::Test {
protected:
    core::PersonList sellers;
    core::AucItem item{core::AucItemCreation("b12345678", 0, "old title", "old_seller"), &sellers,
                       nullptr};
};

// "pc_shop" is added to the list first, so after the update the item's seller link points at that
// entry. The stored page gets the BASE line for the given address, and a failed bid's status and
// message are reset.
TEST_F(ApplyItemPage, CopiesTheReadingAndPreparesTheDisplayPage) {
    sellers.findOrCreate("pc_shop");
    item.AucItemValue = core::JobStatus::Running;
    item.BidValue = core::BidStatus::Failed;
    item.BidMsg = "failed before";
    const std::string page = loadPage("item_ended.html");
    applyItemPage(item, readItemPage(page, december()), page, 3,
                  "http://page3.auctions.sorvikan.test/jp/auction/");

    EXPECT_EQ(item.AucItemValue, core::JobStatus::Done);
    EXPECT_EQ(item.AucItemMsg, "");
    EXPECT_EQ(item.Title, sj("ThinkPad X40 ジャンク"_sj));
    EXPECT_EQ(item.SellerId.key(), "pc_shop");
    ASSERT_NE(item.seller(), nullptr) << "the seller link moves to the new seller";
    EXPECT_EQ(item.seller()->SellerId(), "pc_shop");
    EXPECT_EQ(item.BuyNowPrice, 30000);
    EXPECT_EQ(item.ServerNumber, 3);
    EXPECT_EQ(item.PageUrl, "http://page3.auctions.sorvikan.test/jp/auction/");
    EXPECT_NE(item.PageHtml.find("<BASE HREF=\"http://page3.auctions.sorvikan.test/jp/auction/\">"),
              std::string::npos);
    EXPECT_EQ(item.PageHtml.find("ffcc33"), std::string::npos) << "the header table is gone";
    EXPECT_EQ(item.BidValue, core::BidStatus::None) << "a good refresh clears a shown bid error";
    EXPECT_EQ(item.BidMsg, "");
}

// A page without title or end time leaves the old title and an unset end time, while the seller
// named on it still replaces the old one. Server number 0 and an empty address leave the stored
// server and address in place.
TEST_F(ApplyItemPage, KeepsWhatThePageDoesNotSay) {
    item.BidValue = core::BidStatus::Placed;
    item.ServerNumber = 5;
    item.PageUrl = "http://page5.auctions.sorvikan.test/jp/auction/";
    const std::string page = auctionPage("");
    applyItemPage(item, readItemPage(page, december()), page, 0, "");
    EXPECT_EQ(item.Title, "old title");
    EXPECT_EQ(item.SellerId.key(), "s1");
    EXPECT_EQ(item.ServerNumber, 5);
    EXPECT_EQ(item.PageUrl, "http://page5.auctions.sorvikan.test/jp/auction/");
    EXPECT_EQ(item.BidValue, core::BidStatus::Placed) << "only a bid error is cleared";
    EXPECT_EQ(item.EndTime, ItemPageReading::kNoEndTime);
}

// For an excluded item the stored page is the exclusion page rather than the downloaded one, while
// the read fields and server number are still taken.
TEST_F(ApplyItemPage, ExcludedItemKeepsTheExclusionPage) {
    item.Excluded = 1;
    item.clearPageData();
    const std::string page = loadPage("item_running.html");
    applyItemPage(item, readItemPage(page, december()), page, 2,
                  "http://page2.auctions.sorvikan.test/jp/auction/");
    EXPECT_EQ(item.PageHtml, core::AucItem::excludedPage());
    EXPECT_EQ(item.Title, sj("正絹 着物 帯 セット"_sj));
    EXPECT_EQ(item.ServerNumber, 2);
}

// A deleted page marks the item done and ended, with the deletion message. A page without data
// marks the job failed and leaves Ended alone. In neither case do title, stored page or server
// number change, even though 4 is passed.
TEST_F(ApplyItemPage, PagesWithoutTheSellerChangeOnlyTheStatus) {
    struct Case {
        const char* file;
        core::JobStatus value;
        core::TextId message;
        std::int16_t ended;
    } cases[] = {
        {"item_deleted.html", core::JobStatus::Done, core::TextId::AuctionDeleted, 1},
        {nullptr, core::JobStatus::Failed, core::TextId::NoPageData, 0},
    };
    for (const Case& c : cases) {
        // Both cases share one item, so Ended and PageHtml are reset each round.
        item.Ended = 0;
        item.PageHtml = "kept";
        const std::string page = c.file ? loadPage(c.file) : "<html>Service Unavailable</html>";
        applyItemPage(item, readItemPage(page, december()), page, 4, "http://page4.x/jp/auction/");
        EXPECT_EQ(item.AucItemValue, c.value);
        EXPECT_EQ(item.AucItemMsg, sj(core::text(c.message)));
        EXPECT_EQ(item.Ended, c.ended);
        EXPECT_EQ(item.Title, "old title");
        EXPECT_EQ(item.PageHtml, "kept");
        EXPECT_EQ(item.ServerNumber, 0);
    }
}

}  // namespace
}  // namespace sorvikan::site
