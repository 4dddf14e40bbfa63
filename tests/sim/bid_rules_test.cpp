/*
 * Unit tests for the bid rules on Auction values, without the server. They cover bidIncrement's
 * price steps, checkBid's refusals and minimumBid, and what applyBid does to price, leader, bid
 * count, log, buy-now and the end time. Every auction comes from freshAuction and every bid uses a
 * fixed kNow, so the results do not depend on the clock.
 */
#include "sim/bid_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvikan::sim {
namespace {

// A fixed moment so that end times and extension windows give the same results on every run.
constexpr WallMicros kNow = 1'800'000'000LL * kMicrosPerSecond;
constexpr WallMicros kMinute = 60 * kMicrosPerSecond;

// An auction with no bids, whose price equals the start price and which ends a day after kNow.
Auction freshAuction(int startPrice = 1000) {
    Auction auction;
    auction.id = "r1";
    auction.sellerId = "seller";
    auction.startPrice = startPrice;
    auction.currentPrice = startPrice;
    auction.endTime = kNow + 24 * 60 * kMinute;
    return auction;
}

// The step changes at 1000, 5000, 10000 and 50000; for example, 999 steps by 10 and 1000 by 100.
TEST(BidRules, PriceSteps) {
    const std::pair<int, int> steps[] = {
        {1, 10},     {999, 10},    {1000, 100},  {4999, 100},   {5000, 250},
        {9999, 250}, {10000, 500}, {49999, 500}, {50000, 1000}, {kMaxBidAmount, 1000},
    };
    for (auto [price, step] : steps) EXPECT_EQ(bidIncrement(price), step) << price;
}

// Each step: who bids how much, then who leads at what price and how the bid ended.
struct Step {
    const char* bidder;
    int amount;
    const char* leader;
    int price;
    BidResult result;
};

// Each step must first pass checkBid and is then applied; the bid count rises by one per bid,
// including bids that end outbid.
void play(Auction& auction, const std::vector<Step>& steps) {
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.bidder) + " bids " + std::to_string(s.amount));
        ASSERT_EQ(checkBid(auction, s.bidder, s.amount, 1, kNow), BidRefusal::None);
        PlacedBid placed = applyBid(auction, s.bidder, s.amount, kNow);
        EXPECT_EQ(auction.highestBidder, s.leader);
        EXPECT_EQ(auction.currentPrice, s.price);
        EXPECT_EQ(placed.priceAfter, s.price);
        EXPECT_EQ(placed.result, s.result);
        EXPECT_EQ(auction.bidCount, ++count);
    }
}

// Worked prices: 1200 + 100 = 1300; taro's 1500 + 100 = 1600; hanako's 2000 + 100 = 2100, which is
// capped at jiro's 2050; and 9000 + 250 = 9250, because the step is 250 from 5000 to 9999.
TEST(BidRules, AutomaticBiddingKeepsTheLeaderOneStepAhead) {
    Auction auction = freshAuction();
    play(auction, {
                      {"taro", 1500, "taro", 1000, BidResult::Leading},
                      {"hanako", 1200, "taro", 1300, BidResult::Outbid},
                      // One step above taro's highest amount, not all of hanako's.
                      {"hanako", 2000, "hanako", 1600, BidResult::Leading},
                      // Never above the new leader's own amount.
                      {"jiro", 2050, "jiro", 2050, BidResult::Leading},
                      // A leader raising the own amount leaves the price alone.
                      {"jiro", 9000, "jiro", 2050, BidResult::Leading},
                      // On equal amounts the earlier bid leads.
                      {"taro", 9000, "jiro", 9000, BidResult::Outbid},
                      {"hanako", 9500, "hanako", 9250, BidResult::Leading},
                  });
    EXPECT_EQ(auction.maxBids.at("jiro"), 9000);
}

// Below the reserve each bid shows in full; once the reserve is passed, hanako's 6000 meets taro's
// 7000 at 6000 + 250 = 6250.
TEST(BidRules, ReserveShowsBidsInFullUntilReached) {
    Auction auction = freshAuction();
    auction.reservePrice = 5000;
    play(auction, {
                      {"taro", 3000, "taro", 3000, BidResult::BelowReserve},
                      {"hanako", 3500, "hanako", 3500, BidResult::BelowReserve},
                      // Reaching the reserve puts the price there, not one step above 3,500.
                      {"taro", 7000, "taro", 5000, BidResult::Leading},
                      {"hanako", 6000, "taro", 6250, BidResult::Outbid},
                  });
    EXPECT_TRUE(auction.reserveMet());
    EXPECT_EQ(auction.winner(), "taro");
}

// The outbid bid is logged at hanako's own 1500, and taro's automatic reply follows at 1500 + 100
// = 1600 with hanako's time.
TEST(BidRules, OutbidLogShowsTheNewPriceNotTheLeadersAmount) {
    Auction auction = freshAuction();
    applyBid(auction, "taro", 8000, kNow);
    applyBid(auction, "hanako", 1500, kNow + 1);
    ASSERT_EQ(auction.log.size(), 3u);
    EXPECT_EQ(auction.log[0].kind, BidLogEntry::Kind::Bid);
    EXPECT_EQ(auction.log[0].amount, 1000);
    EXPECT_EQ(auction.log[1].kind, BidLogEntry::Kind::Bid);
    EXPECT_EQ(auction.log[1].bidder, "hanako");
    EXPECT_EQ(auction.log[1].amount, 1500);
    EXPECT_EQ(auction.log[2].kind, BidLogEntry::Kind::AutoBid);
    EXPECT_EQ(auction.log[2].bidder, "taro");
    EXPECT_EQ(auction.log[2].amount, 1600);
    EXPECT_EQ(auction.log[2].time, kNow + 1);
}

TEST(BidRules, BuyNowEndsTheAuctionAtItsPrice) {
    Auction auction = freshAuction();
    auction.buyNowPrice = 8000;
    applyBid(auction, "taro", 3000, kNow);
    // A 9000 bid at or above the 8000 buy-now price sells at 8000 and ends the auction at kNow, so
    // any later bid is refused as ended.
    PlacedBid placed = applyBid(auction, "hanako", 9000, kNow);
    EXPECT_EQ(placed.result, BidResult::BoughtNow);
    EXPECT_EQ(auction.currentPrice, 8000);
    EXPECT_EQ(auction.highestBidder, "hanako");
    EXPECT_TRUE(auction.endedAt(kNow));
    EXPECT_EQ(auction.log.back().kind, BidLogEntry::Kind::BuyNow);
    EXPECT_EQ(checkBid(auction, "taro", 10000, 1, kNow), BidRefusal::Ended);
}

// The window is inclusive: exactly five minutes left extends the end, and one microsecond more
// does not.
TEST(BidRules, LateBidsExtendTheEnd) {
    struct Case {
        const char* what;
        WallMicros left;
        bool extension;
        bool leaderRaises;
        bool extended;
    };
    const Case cases[] = {
        {"in the last minutes", 3 * kMinute, true, false, true},
        {"at the window's edge", 5 * kMinute, true, false, true},
        {"before the window", 5 * kMinute + 1, true, false, false},
        {"listed without extension", 1 * kMinute, false, false, false},
        {"price unchanged", 1 * kMinute, true, true, false},
    };
    for (const Case& c : cases) {
        Auction auction = freshAuction();
        auction.autoExtension = c.extension;
        // Taro leads at 1000 from an hour earlier; the end is then set relative to kNow for the
        // case.
        applyBid(auction, "taro", 2000, kNow - 60 * kMinute);
        auction.endTime = kNow + c.left;
        // When taro, the leader, raises his own amount, the price stays the same, so nothing is
        // extended.
        PlacedBid placed = applyBid(auction, c.leaderRaises ? "taro" : "hanako", 3000, kNow);
        EXPECT_EQ(placed.extended, c.extended) << c.what;
        EXPECT_EQ(auction.endTime, kNow + c.left + (c.extended ? kExtensionLength : 0)) << c.what;
    }
}

TEST(BidRules, Refusals) {
    // Taro leads at 1000 with 3000 as his highest amount, so hanako needs 1000 + 100 = 1100 and
    // taro needs more than 3000.
    Auction auction = freshAuction();
    auction.quantity = 2;
    applyBid(auction, "taro", 3000, kNow);
    struct Case {
        const char* bidder;
        int amount;
        int quantity;
        WallMicros at;
        BidRefusal expected;
    };
    const Case cases[] = {
        {"hanako", 1100, 1, kNow, BidRefusal::None},
        {"hanako", 1099, 1, kNow, BidRefusal::TooLow},
        {"hanako", 0, 1, kNow, BidRefusal::TooLow},
        {"hanako", kMaxBidAmount + 1, 1, kNow, BidRefusal::TooLow},
        // The leader may only raise the own highest amount.
        {"taro", 3000, 1, kNow, BidRefusal::TooLow},
        {"taro", 3001, 1, kNow, BidRefusal::None},
        {"seller", 5000, 1, kNow, BidRefusal::OwnAuction},
        {"hanako", 5000, 0, kNow, BidRefusal::BadQuantity},
        {"hanako", 5000, 3, kNow, BidRefusal::BadQuantity},
        {"hanako", 5000, 2, kNow, BidRefusal::None},
        {"hanako", 5000, 1, auction.endTime, BidRefusal::Ended},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkBid(auction, c.bidder, c.amount, c.quantity, c.at), c.expected)
            << c.bidder << " " << c.amount << " x" << c.quantity;
    EXPECT_EQ(minimumBid(auction, "hanako"), 1100);
    EXPECT_EQ(minimumBid(auction, "taro"), 3001);
    // With no bids the minimum is the start price itself, 700, not one step above it.
    EXPECT_EQ(minimumBid(freshAuction(700), "taro"), 700);
}

}  // namespace
}  // namespace sorvikan::sim
