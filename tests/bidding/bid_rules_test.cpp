/*
 * Tests the pure bid rules on auctions added through the scheduler fixture: IsBidDue says whether
 * a reservation fires at a given moment, NeedsPostEndRefresh whether an auction past its end still
 * needs its page read, and GroupAllowsBid whether a group's win limit lets a bid go. Each test
 * builds one item and walks a table of cases over it, changing only the fields under test between
 * cases.
 */
#include "bidding/bid_rules.h"

#include <gtest/gtest.h>

#include "bidding_test_support.h"
#include "core/group.h"

namespace sorvikan::bidding {
namespace {

using testing::SchedulerFixture;

class BidRulesTest : public SchedulerFixture {};

TEST_F(BidRulesTest, DueFromTheMomentUpToTheEndIncluded) {
    // The window runs from BidTime seconds before the end to the end itself: with BidTime 30 and
    // the end at 12:00:00, 11:59:29 is early, 11:59:30 to 12:00:00 are due and 12:00:01 is late;
    // BidTime 0 is due only in the end second.
    struct Case {
        std::int32_t bidTime;
        int h, m, s;
        bool due;
    } cases[] = {
        {30, 11, 59, 29, false}, {30, 11, 59, 30, true},
        {30, 12, 0, 0, true},    {30, 12, 0, 1, false},
        {90, 11, 58, 29, false}, {90, 11, 58, 30, true},
        {0, 11, 59, 59, false},  {0, 12, 0, 0, true},
        {-5, 12, 0, 0, false},  // a moment after the end never comes
    };
    core::AucItem& item = addItem("a1", today(12, 0, 0), 0, 5000);
    for (const Case& c : cases) {
        item.BidTime = c.bidTime;
        EXPECT_EQ(IsBidDue(item, today(c.h, c.m, c.s)), c.due)
            << "BidTime " << c.bidTime << " at " << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST_F(BidRulesTest, OnlyAnIdleOrFailedReservationAtOrAboveThePriceFires) {
    // Due only when the reservation is nonzero and at least the current price (5000 against 5100
    // is overtaken) and its status is None or Failed; Running, Placed and WinLimitReached never
    // fire.
    struct Case {
        std::int32_t bidPrice, currentPrice;
        core::BidStatus bidValue;
        bool due;
    } cases[] = {
        {5000, 5000, core::BidStatus::None, true},
        {5000, 5100, core::BidStatus::None, false},
        {0, 0, core::BidStatus::None, false},
        {5000, 1000, core::BidStatus::Failed, true},
        {5000, 1000, core::BidStatus::Running, false},
        {5000, 1000, core::BidStatus::Placed, false},
        {5000, 1000, core::BidStatus::WinLimitReached, false},
    };
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
    for (const Case& c : cases) {
        item.BidPrice = c.bidPrice;
        item.CurrentPrice = c.currentPrice;
        item.BidValue = c.bidValue;
        EXPECT_EQ(IsBidDue(item, today(11, 59, 45)), c.due)
            << c.bidPrice << "/" << c.currentPrice << " status " << static_cast<int>(c.bidValue);
    }
}

TEST_F(BidRulesTest, UnknownEndTimeIsRefreshedNeverBid) {
    // Both an invalid and a null end time leave the item never due but always in need of a
    // refresh.
    for (core::OleDate unknown : {core::OleDate::invalid(), core::OleDate::null()}) {
        core::AucItem& item = addItem("a1", unknown, 30, 5000);
        EXPECT_FALSE(IsBidDue(item, today(11, 59, 45)));
        EXPECT_TRUE(NeedsPostEndRefresh(item, today(11, 59, 45)));
        doc.DeleteAuctions({&item});
    }
}

TEST_F(BidRulesTest, RefreshAfterTheEndUntilTheSiteSaysEnded) {
    // With the end at 12:00:00, a refresh is wanted only after it, while the site has not said
    // ended, while the last info job is Done or never ran (not Running or Failed), and while a
    // reservation is set.
    struct Case {
        int h, m, s;
        std::int16_t ended;
        core::JobStatus infoStatus;
        std::int32_t bidPrice;
        bool refresh;
    } cases[] = {
        {12, 0, 0, 0, core::JobStatus::Done, 5000, false},
        {12, 0, 1, 0, core::JobStatus::Done, 5000, true},
        {12, 0, 1, 1, core::JobStatus::Done, 5000, false},
        {12, 0, 1, 0, core::JobStatus::Running, 5000, false},
        {12, 0, 1, 0, core::JobStatus::Failed, 5000, false},
        {12, 0, 1, 0, core::JobStatus::None, 5000, true},
        {12, 0, 1, 0, core::JobStatus::Done, 0, false},
    };
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000);
    for (const Case& c : cases) {
        item.Ended = c.ended;
        item.AucItemValue = c.infoStatus;
        item.BidPrice = c.bidPrice;
        EXPECT_EQ(NeedsPostEndRefresh(item, today(c.h, c.m, c.s)), c.refresh)
            << c.h << ":" << c.m << ":" << c.s << " ended " << c.ended << " info "
            << static_cast<int>(c.infoStatus);
    }
}

// Overtaken reservations show nothing and never fire, but are still followed to their end.
TEST_F(BidRulesTest, OvertakenReservationIsStillRefreshedAfterTheEnd) {
    // A current price of 5100 against the 5000 reservation makes it overtaken.
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000, 5100);
    EXPECT_FALSE(IsBidDue(item, today(11, 59, 45)));
    EXPECT_EQ(item.BidStatusText(), "");
    EXPECT_TRUE(NeedsPostEndRefresh(item, today(12, 0, 5)));
}

TEST_F(BidRulesTest, WinLimitCountsOtherWonAuctionsOfTheGroup) {
    // taro is the user and the other auction of group g decides: maxWins 0 means no limit, a won
    // auction (ended, taro highest) always counts, a leading one only when countLeading is set,
    // and IDs must match exactly; with a limit of 2, one win leaves room.
    struct Case {
        const char* name;
        std::int32_t maxWins;
        std::int16_t countLeading;
        std::string otherBidder;
        std::int16_t otherEnded;
        bool allowed;
    } cases[] = {
        {"no limit", 0, 1, "taro", 1, true},
        {"leading, not counted", 1, 0, "taro", 0, true},
        {"leading, counted", 1, 1, "taro", 0, false},
        {"won counts whatever the flag", 1, 0, "taro", 1, false},
        {"won by someone else", 1, 1, "jiro", 1, true},
        {"ID compared exactly", 1, 1, "Taro", 1, true},
        {"room for a second win", 2, 1, "taro", 1, true},
    };
    for (const Case& c : cases) {
        core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000, 1000, "g");
        core::AucItem& other = addItem("a2", today(11, 0, 0), 0, 0, 1000, "g");
        doc.setGroupLimits("g", c.maxWins, c.countLeading != 0);
        other.HighestBidder = c.otherBidder;
        other.Ended = c.otherEnded;
        EXPECT_EQ(GroupAllowsBid(item, "taro"), c.allowed) << c.name;
        doc.DeleteAuctions({&item, &other});
    }
}

TEST_F(BidRulesTest, LeadingTheAuctionItselfDoesNotCount) {
    // The auction being judged is left out of the count even when taro leads it and leading
    // counts.
    core::AucItem& item = addItem("a1", today(12, 0, 0), 30, 5000, 1000, "g");
    doc.setGroupLimits("g", 1, true);
    item.HighestBidder = "taro";
    EXPECT_TRUE(GroupAllowsBid(item, "taro"));
}

}  // namespace
}  // namespace sorvikan::bidding
