/*
 * Tests AucItem, one auction entry, and Person. It covers a new item's defaults, the CP932
 * reservation and status texts, payment, seller and hit texts, group assignment including the
 * exclusion group, copying between items, thumbnail fetch outcomes, and the bad-seller and rating
 * rules. Items resolve their seller and group keys against the PersonList and GroupList they are
 * given, so the fixture keeps both lists beside its item.
 */
#include "core/auc_item.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/cp932.h"
#include "core/group_list.h"
#include "core/person_list.h"
#include "core/text_table.h"

namespace sorvikan::core {
namespace {

// Status texts are CP932; converting them lets the cases be written as UTF-8 literals.
std::string utf8(std::string_view cp932Text) {
    return cp932::toUtf8(cp932Text);
}

class AucItemTest : public ::testing::Test {
protected:
    PersonList sellers;
    GroupList groups;
    AucItem item{AucItemCreation{"x100", 0, "title", "seller"}, &sellers, &groups};
};

TEST(AucItemCreate, NewItemDefaults) {
    AucItem item({"b123", 7, "title", "bob"}, nullptr, nullptr);
    EXPECT_EQ(item.AuctionId, "b123");
    EXPECT_EQ(item.ServerNumber, 7);
    // Without a prefix argument the page address is the default site's item prefix, with no id
    // appended.
    EXPECT_EQ(item.PageUrl, "http://page.auctions.sorvikan.test/jp/auction/");
    EXPECT_EQ(item.SellerId.key(), "bob");
    EXPECT_EQ(item.GroupName.key(), "");
    EXPECT_EQ(item.EndTime.value(), 0.0);
    EXPECT_TRUE(item.EndTime.isValid());
    EXPECT_EQ(item.CurrentPrice, 0);
    EXPECT_EQ(item.PaymentMethods, 0u);
    EXPECT_EQ(item.MarkerKind, ItemMarker::None);
    EXPECT_FALSE(item.hasThumbnail());
    // An empty picture does not count as a thumbnail.
    item.setThumbnail(std::string());
    EXPECT_FALSE(item.hasThumbnail());
    item.setThumbnail(std::string("\xFF\xD8", 2));
    EXPECT_TRUE(item.hasThumbnail());

    AucItem custom({}, nullptr, nullptr, itemPageUrlPrefix("page.example.test"));
    EXPECT_EQ(custom.PageUrl, "http://page.example.test/jp/auction/");

    // The reserved head and tail ids turn into marker items and leave AuctionId empty.
    AucItem head({"__auction_id_head__"}, nullptr, nullptr),
        tail({"__auction_id_tail__"}, nullptr, nullptr);
    EXPECT_TRUE(head.isHeadMarker());
    EXPECT_TRUE(tail.isTailMarker());
    EXPECT_EQ(head.AuctionId, "");
    EXPECT_EQ(tail.AuctionId, "");
}

TEST_F(AucItemTest, CancelReservation) {
    struct Case {
        int time, price;
        bool result;
    };
    // A reservation exists while either time or price is positive; cancelling one clears both and
    // resets the status from Failed to None, and with none the call returns false and the status
    // stays Failed.
    for (Case c : {Case{0, 0, false}, Case{-5, 0, false}, Case{30, 0, true}, Case{0, 500, true}}) {
        item.BidTime = c.time;
        item.BidPrice = c.price;
        item.BidValue = BidStatus::Failed;
        EXPECT_EQ(item.cancelReservation(), c.result) << c.time << " " << c.price;
        EXPECT_EQ(item.BidValue, c.result ? BidStatus::None : BidStatus::Failed);
        if (c.result) {
            EXPECT_EQ(item.BidTime + item.BidPrice, 0);
        }
    }
    item.BidMsg = "kept";
    // Setting a reservation resets the status but keeps the last message.
    item.setReservation(61, 1000);
    EXPECT_EQ(item.BidValue, BidStatus::None);
    EXPECT_EQ(item.BidMsg, "kept");
}

TEST_F(AucItemTest, BidStatusText) {
    struct Case {
        BidStatus value;
        int price, current, time;
        const char* text;
    };
    // Times over 60 s switch to minutes and seconds: 61 gives 1分1秒 and 125 gives 2分5秒. A price
    // below the current one is outbid and shows nothing, but an equal one still shows; Failed
    // shows BidMsg.
    const Case cases[] = {
        {BidStatus::None, 1000, 900, 60, "予約（60秒前）"},
        {BidStatus::None, 1000, 1000, 61, "予約（1分1秒前）"},
        {BidStatus::None, 1000, 900, 125, "予約（2分5秒前）"},
        {BidStatus::None, 800, 900, 60, ""},  // outbid: the reservation can no longer win
        {BidStatus::None, 0, 0, 60, ""},
        {BidStatus::Running, 1000, 0, 60, "（入札中・・・）"},
        {BidStatus::Placed, 1000, 0, 60, "入札済み"},
        {BidStatus::Failed, 1000, 0, 60, "refused"},
        {BidStatus::WinLimitReached, 1000, 0, 60, "落札上限に達したため入札中止"},
    };
    item.BidMsg = "refused";
    for (const Case& c : cases) {
        item.BidValue = c.value;
        item.BidPrice = c.price;
        item.CurrentPrice = c.current;
        item.BidTime = c.time;
        EXPECT_EQ(utf8(item.BidStatusText()), c.text) << static_cast<int>(c.value) << "/" << c.time;
    }
    // setBidError marks Failed and wraps the message in the login-failure sentence.
    item.setBidError("timeout");
    EXPECT_EQ(item.BidValue, BidStatus::Failed);
    EXPECT_EQ(utf8(item.BidStatusText()), "ログイン失敗のため入札できませんでした。（timeout）");
}

TEST_F(AucItemTest, InformationStatusText) {
    struct Case {
        JobStatus info, thumb;
        const char* text;
    };
    item.AucItemMsg = "info";
    item.ThumbnailMsg = "thumb";
    // Precedence shown by the cases: info running, then thumbnail running, then the thumbnail
    // failure message, then the info message once info is Done or Failed.
    const Case cases[] = {
        {JobStatus::None, JobStatus::None, ""},
        {JobStatus::Running, JobStatus::Running, "(データ取得中・・・)"},
        {JobStatus::Running, JobStatus::Failed, "(データ取得中・・・)"},
        {JobStatus::Done, JobStatus::None, "info"},
        {JobStatus::Failed, JobStatus::Done, "info"},
        {JobStatus::Done, JobStatus::Running, "(画像取得中・・・)"},
        {JobStatus::Failed, JobStatus::Failed, "thumb"},
        {JobStatus::None, JobStatus::Failed, "thumb"},
    };
    for (const Case& c : cases) {
        item.AucItemValue = c.info;
        item.ThumbnailValue = c.thumb;
        EXPECT_EQ(utf8(item.informationStatusText()), c.text)
            << static_cast<int>(c.info) << "/" << static_cast<int>(c.thumb);
    }
}

TEST(AucItemText, PaymentAndSellerAndHit) {
    struct Case {
        std::uint32_t bits;
        const char* plain;
        const char* bracketed;
    };
    // Each bit adds a code, comma-joined; 0x20 adds nothing, and the bracketed form stays empty
    // when there are no codes.
    for (Case c : {Case{0, "", ""}, Case{1 | 16, "YK,三", "(YK,三)"},
                   Case{2 | 4 | 8, "EB,JB,み", "(EB,JB,み)"}, Case{0x20, "", ""}}) {
        EXPECT_EQ(utf8(AucItem::paymentText(c.bits, false)), c.plain);
        EXPECT_EQ(utf8(AucItem::paymentText(c.bits, true)), c.bracketed);
    }
    AucItem item({"a", 0, "", "shop"}, nullptr, nullptr);
    EXPECT_EQ(item.sellerText(), "shop");
    item.IsStore = 1;
    EXPECT_EQ(item.sellerText(), "[S]shop");
    EXPECT_EQ(item.hitText(), "");
    item.HitFlag = 1;
    EXPECT_EQ(item.hitText(), "!");
}

TEST_F(AucItemTest, GroupAssignmentKeepsExcludedItemsOut) {
    Group* g = groups.add("g");
    // A null group is refused.
    EXPECT_FALSE(item.assignGroup(nullptr, ""));
    item.PageHtml = "<p>page</p>";
    item.setThumbnail(std::string("jpg"));
    item.Label = 3;
    item.BidPrice = 500;
    item.BidTime = 30;
    // Joining the exclusion group drops the thumbnail, label and reservation and replaces the page
    // HTML with a 174-byte page that names the exclusion group.
    ASSERT_TRUE(item.assignGroup(groups.exclusionGroup(), "__DEF_IGNORE__"));
    EXPECT_EQ(item.Excluded, 1);
    EXPECT_EQ(item.GroupName.target(), groups.exclusionGroup());
    EXPECT_FALSE(item.ThumbnailData.has_value());
    EXPECT_EQ(item.Label + item.BidPrice + item.BidTime, 0);
    EXPECT_EQ(item.PageHtml.size(), 174u);
    EXPECT_NE(item.PageHtml.find(std::string(text(TextId::ExclusionGroup))), std::string::npos);

    // An excluded item cannot move to another group: it keeps its exclusion key and g gains no
    // referrer.
    EXPECT_FALSE(item.assignGroup(g, "g"));
    EXPECT_EQ(item.Excluded, 1);
    EXPECT_EQ(item.GroupName.key(), "__DEF_IGNORE__");
    EXPECT_FALSE(g->hasReferrers());
}

TEST_F(AucItemTest, CopyKeepsDestinationTransientsAndCopiesPicture) {
    sellers.findOrCreate("carol");
    groups.add("g");
    AucItem source({"src", 3, "other", "carol"}, &sellers, &groups);
    source.GroupName.setKey("g");
    source.PaymentMethods = 17;
    source.setThumbnail(std::string("pic"));
    source.MarkerKind = ItemMarker::Tail;
    source.AucItemValue = JobStatus::Done;
    source.ThumbnailValue = JobStatus::Failed;
    source.HitFlag = 1;
    source.PendingFilter = 1;
    source.BidValue = BidStatus::WinLimitReached;
    source.EndTime = OleDate(45000.5);

    item.AucItemValue = JobStatus::Running;
    item.ThumbnailValue = JobStatus::Running;
    // Stored fields such as id, title, payment, marker, bid status and end time are copied. The
    // destination keeps its job statuses, HitFlag and PendingFilter become 0, and seller and group
    // are resolved in the destination's lists.
    item.copyFrom(source);
    EXPECT_EQ(item.AuctionId, "src");
    EXPECT_EQ(item.Title, "other");
    EXPECT_EQ(item.PaymentMethods, 17u);
    EXPECT_EQ(item.MarkerKind, ItemMarker::Tail);
    EXPECT_EQ(item.BidValue, BidStatus::WinLimitReached);
    EXPECT_EQ(item.EndTime, OleDate(45000.5));
    EXPECT_EQ(item.AucItemValue, JobStatus::Running);
    EXPECT_EQ(item.ThumbnailValue, JobStatus::Running);
    EXPECT_EQ(item.HitFlag, 0);
    EXPECT_EQ(item.PendingFilter, 0);
    EXPECT_EQ(item.seller(), sellers.find("carol"));
    EXPECT_EQ(item.group(), groups.find("g"));
    // carol is referred to by both the source and the copy.
    EXPECT_EQ(sellers.find("carol")->referrerCount(), 2u);
    // Changing the source's picture afterwards leaves the copy's alone, so the picture is copied
    // rather than shared.
    source.ThumbnailData->assign("changed");
    EXPECT_EQ(*item.ThumbnailData, "pic");

    item.copyFrom(item);
    EXPECT_EQ(item.Title, "other");
}

TEST_F(AucItemTest, ThumbnailOutcome) {
    item.setThumbnail(std::string("old"));
    item.ThumbnailValue = JobStatus::Running;
    ThumbnailOutcome cancelled;
    cancelled.cancelled = true;
    // A cancelled fetch ends as Done and keeps the old picture.
    item.applyThumbnailOutcome(cancelled);
    EXPECT_EQ(item.ThumbnailValue, JobStatus::Done);
    EXPECT_EQ(*item.ThumbnailData, "old");

    ThumbnailOutcome failed;
    failed.failed = true;
    failed.error = "404";
    item.applyThumbnailOutcome(failed);
    EXPECT_EQ(item.ThumbnailValue, JobStatus::Failed);
    EXPECT_EQ(item.ThumbnailMsg, "404");
    EXPECT_EQ(*item.ThumbnailData, "old");

    ThumbnailOutcome fetched;
    fetched.picture = std::string("new");
    fetched.serverNumber = 12;
    fetched.pageUrlPrefix = "http://page12.auctions.sorvikan.test/jp/auction/";
    // A successful fetch replaces the picture, clears the message and takes the server number and
    // page prefix it learned.
    item.applyThumbnailOutcome(fetched);
    EXPECT_EQ(item.ThumbnailValue, JobStatus::Done);
    EXPECT_EQ(item.ThumbnailMsg, "");
    EXPECT_EQ(*item.ThumbnailData, "new");
    EXPECT_EQ(item.ServerNumber, 12);
    EXPECT_EQ(item.PageUrl, "http://page12.auctions.sorvikan.test/jp/auction/");

    // A zero server number with no prefix leaves the learned address unchanged.
    item.applyLearnedPageAddress(0, "");
    EXPECT_EQ(item.ServerNumber, 12);
}

TEST_F(AucItemTest, BadSellerTest) {
    Person* p = sellers.findOrCreate("seller");
    // The seller was created after the item, so the key stays unresolved until reResolve is
    // called.
    EXPECT_EQ(item.seller(), nullptr);
    item.SellerId.reResolve();
    ASSERT_EQ(item.seller(), p);
    // The total is written out: with an unknown count there is no sum to take.
    const int unknown = Person::kUnknownRatings;
    struct Case {
        int rating, good, bad, total;
        bool bad_seller;
    };
    // A bad share of 1.00 % or more marks a bad seller; the new-seller rating and unknown counts
    // do not here.
    const Case cases[] = {
        {10, 9901, 99, 10000, false},  // 0.99 %
        {10, 9900, 100, 10000, true},  // 1.00 %
        {AucItem::kNewSellerRating, 0, 100, 100, false},
        {10, unknown, 5, unknown, false},
    };
    for (const Case& c : cases) {
        item.SellerRating = c.rating;
        p->GoodRatings = c.good;
        p->BadRatings = c.bad;
        p->TotalRatings = c.total;
        EXPECT_EQ(item.hasBadSeller(), c.bad_seller) << c.good << "/" << c.bad;
    }
}

TEST(PersonText, RatingTextAndBadShare) {
    struct Case {
        const char* id;
        int total, good, bad;
        const char* text;
        int share;
    };
    const int unknown = Person::kUnknownRatings, fresh = Person::kNewSeller;
    // badShare is bad ratings in hundredths of a percent of the total, rounded: 1 of 3 gives 3333
    // and 2 of 3 gives 6667. 1000000 of 2000000 gives 5000, although bad × 10000 exceeds 32 bits.
    // New and unknown counts give -1, as do the negative counts of the last case. The rating text
    // is good minus bad, with bad in brackets: 2 and 1 give "1 (1)". An empty id gives empty text.
    const Case cases[] = {
        {"", 10, 8, 2, "", 2000},
        {"s", fresh, 0, 0, "新規", -1},
        {"s", unknown, unknown, 3, "? (?\?)", -1},
        {"s", 0, 0, 0, "0 (0)", 0},
        {"s", 3, 2, 1, "1 (1)", 3333},
        {"s", 3, 1, 2, "-1 (2)", 6667},
        {"s", 2000000, 1000000, 1000000, "0 (1000000)", 5000},  // bad × 10000 exceeds 32 bits
        {"s", 0, 5, -5, "10 (-5)", -1},                         // garbage counts: no division by 0
    };
    for (const Case& c : cases) {
        Person p(c.id);
        p.TotalRatings = c.total;
        p.GoodRatings = c.good;
        p.BadRatings = c.bad;
        EXPECT_EQ(cp932::toUtf8(p.ratingText()), c.text) << c.good << "/" << c.bad;
        EXPECT_EQ(p.badShare(), c.share) << c.good << "/" << c.bad;
    }
    Person p("s");
    p.AccountState = SellerAccount::Suspended;
    EXPECT_EQ(cp932::toUtf8(p.accountStateText()), "停止中");
    // A value outside the known account states gives empty text.
    p.AccountState = static_cast<SellerAccount>(7);
    EXPECT_EQ(p.accountStateText(), "");
}

}  // namespace
}  // namespace sorvikan::core
