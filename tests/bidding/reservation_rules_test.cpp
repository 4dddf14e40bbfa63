/*
 * Tests the reservation rules. The first part covers checkReservation's verdict, message, focused
 * field and stored values for typed seconds and amount text, and the live reformatting of the
 * amount field. It then covers the proposals that fill the single- and multi-item dialogs, the
 * refusals of the reserve, cancel and bid-now commands, and the conversions between an absolute
 * moment and seconds before the end. The dialog tests reuse SchedulerFixture's document and add a
 * MemorySettings store for remembered values.
 */
#include "bidding/reservation_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include "bidding_test_support.h"
#include "core/memory_settings.h"
#include "core/text_table.h"

namespace sorvikan::bidding {
namespace {

using Verdict = ReservationCheck::Verdict;
using core::OleDate;

// Every case uses 1000 as the lowest allowed amount. Seconds are read first: "59" without
// confirmation asks, and the same row confirmed is accepted as 59/1000. The "10"/"abc" row shows
// the question comes before the amount is parsed. "1.5", empty text and eleven digits all refuse
// with focus on Seconds. For the amount, commas, a trailing yen sign and surrounding spaces on
// seconds are tolerated. "0", letters and an overflowing number are refused as bad. 999 is refused
// as below the current price.
TEST(ReservationCheck, DialogOrderAndTexts) {
    struct Case {
        const char* seconds;
        const char* amount;
        bool confirmed;
        Verdict verdict;
        std::optional<core::TextId> textId;
        ReservationField focus;
        std::int32_t storedSeconds, storedAmount;
    } cases[] = {
        {"60", "1,000", false, Verdict::Accepted, std::nullopt, ReservationField::None, 60, 1000},
        {" 120 ", "1000", false, Verdict::Accepted, std::nullopt, ReservationField::None, 120,
         1000},
        {"59", "1000", false, Verdict::Ask, core::TextId::ShortNoticeQuestion,
         ReservationField::None, 59, 0},
        {"59", "1000", true, Verdict::Accepted, std::nullopt, ReservationField::None, 59, 1000},
        {"0", "1000", true, Verdict::Accepted, std::nullopt, ReservationField::None, 0, 1000},
        {"-5", "1000", false, Verdict::Ask, core::TextId::ShortNoticeQuestion,
         ReservationField::None, -5, 0},
        {"1.5", "1000", false, Verdict::Refused, core::TextId::NeedInteger,
         ReservationField::Seconds, 0, 0},
        {"", "1000", false, Verdict::Refused, core::TextId::NeedInteger, ReservationField::Seconds,
         0, 0},
        {"99999999999", "1000", false, Verdict::Refused, core::TextId::NeedInteger,
         ReservationField::Seconds, 0, 0},
        // The question comes before the amount is looked at.
        {"10", "abc", false, Verdict::Ask, core::TextId::ShortNoticeQuestion,
         ReservationField::None, 10, 0},
        {"60", "abc", false, Verdict::Refused, core::TextId::BadBidAmount, ReservationField::Amount,
         60, 0},
        {"60", "0", false, Verdict::Refused, core::TextId::BadBidAmount, ReservationField::Amount,
         60, 0},
        {"60", "99,999,999,999", false, Verdict::Refused, core::TextId::BadBidAmount,
         ReservationField::Amount, 60, 0},
        {"60", "999", false, Verdict::Refused, core::TextId::BelowCurrentPrice,
         ReservationField::Amount, 60, 999},
        {"60", "1,000円", false, Verdict::Accepted, std::nullopt, ReservationField::None, 60, 1000},
    };
    // Stored seconds and amount are compared only for accepted rows, so the values given in other
    // rows go unchecked.
    for (const Case& c : cases) {
        ReservationCheck check = checkReservation(c.seconds, c.amount, 1000, c.confirmed);
        SCOPED_TRACE(std::string(c.seconds) + " / " + c.amount);
        EXPECT_EQ(check.verdict, c.verdict);
        // A row without a text id expects an empty message.
        EXPECT_EQ(check.message, c.textId ? core::text(*c.textId) : std::string_view());
        EXPECT_EQ(check.focus, c.focus);
        if (c.verdict == Verdict::Accepted) {
            EXPECT_EQ(check.seconds, c.storedSeconds);
            EXPECT_EQ(check.amount, c.storedAmount);
        }
    }
}

// Non-digits are dropped and the digits regrouped by thousands, so "1,2345" becomes "12,345" and
// "abc" becomes "0". An empty field gives nullopt, and so does 2147483648, one past the largest
// int32.
TEST(ReservationCheck, AmountFieldRewrittenWhileTyping) {
    struct Case {
        const char* typed;
        std::optional<std::string> shown;
    } cases[] = {
        {"1234567", "1,234,567"},
        {"1,2345", "12,345"},
        {"12a", "12"},
        {"abc", "0"},
        {"", std::nullopt},
        {"2147483647", "2,147,483,647"},
        {"2147483648", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(reformatAmountText(c.typed), c.shown) << c.typed;
}

class ReservationDialogTest : public testing::SchedulerFixture {
protected:
    core::MemorySettings settings;
};

// With no reservation, the proposal uses 60 seconds and amount "0", and the lowest amount is the
// current price, 12345. The price and end-time texts are cp932, so they are compared after
// conversion to UTF-8.
TEST_F(ReservationDialogTest, SingleDialogProposal) {
    core::AucItem& fresh = addItem("a1", OleDate::fromParts(2024, 5, 4, 21, 5, 0), 0, 0, 12345);
    fresh.HasReserve = 1;
    ReservationProposal proposal = proposeForOne(fresh, settings);
    EXPECT_EQ(proposal.seconds, 60);
    EXPECT_EQ(proposal.amountText, "0");
    EXPECT_EQ(proposal.lowestAmount, 12345);
    EXPECT_EQ(core::cp932::toUtf8(proposal.priceText), "(最) 12,345");
    EXPECT_EQ(core::cp932::toUtf8(proposal.endTimeText), "05月04日(土) 21時05分");

    // The remembered 300 seconds is not used while the item has its own 90. A zero current price
    // and a 1999 end time give empty texts. Once BidTime is 0, the remembered 300 is proposed.
    rememberSeconds(settings, 300);
    fresh.setReservation(90, 20000);
    fresh.CurrentPrice = 0;
    fresh.EndTime = OleDate::fromParts(1999, 12, 31, 23, 0, 0);
    proposal = proposeForOne(fresh, settings);
    EXPECT_EQ(proposal.seconds, 90);
    EXPECT_EQ(proposal.amountText, "20,000");
    EXPECT_EQ(proposal.priceText, "");
    EXPECT_EQ(proposal.endTimeText, "");
    fresh.BidTime = 0;
    EXPECT_EQ(proposeForOne(fresh, settings).seconds, 300);
}

// The highest current price in the selection becomes the lowest allowed amount: 4999 is refused,
// 5000 is accepted, and reserveMany reports both items reserved.
TEST_F(ReservationDialogTest, MultiDialogTakesTheHighestPrice) {
    core::AucItem& low = addItem("a1", today(12, 0, 0), 0, 0, 1000);
    core::AucItem& high = addItem("a2", today(12, 0, 0), 0, 0, 5000);
    ReservationProposal proposal = proposeForMany({&low, &high}, settings);
    EXPECT_EQ(proposal.lowestAmount, 5000);
    EXPECT_EQ(proposal.priceText, "5,000");
    EXPECT_EQ(proposal.amountText, "0");
    EXPECT_EQ(checkReservation("60", "4999", proposal.lowestAmount, false).message,
              core::text(core::TextId::BelowCurrentPrice));
    ReservationCheck accepted = checkReservation("60", "5000", proposal.lowestAmount, false);
    ASSERT_EQ(accepted.verdict, Verdict::Accepted);
    EXPECT_EQ(doc.reserveMany({&low, &high}, accepted.seconds, accepted.amount), 2u);
}

// An item that ended at 11:59:59 is refused at 12:00:00. An invalid end time is not treated as
// ended.
TEST_F(ReservationDialogTest, CommandRefusals) {
    core::AucItem& item = addItem("a1", today(11, 59, 59), 0, 0);
    const OleDate now = today(12, 0, 0);
    EXPECT_EQ(reserveOneRefusal(&item, now), core::text(core::TextId::AuctionEnded));
    item.EndTime = today(12, 0, 0);  // ending in this very second is still accepted
    EXPECT_EQ(reserveOneRefusal(&item, now), std::nullopt);
    item.EndTime = OleDate::invalid();
    EXPECT_EQ(reserveOneRefusal(&item, now), std::nullopt);
    EXPECT_EQ(reserveOneRefusal(nullptr, now), core::text(core::TextId::SelectOneToReserve));
    EXPECT_EQ(reserveManyRefusal(0), core::text(core::TextId::SelectAuctions));
    EXPECT_EQ(reserveManyRefusal(1), std::nullopt);
    EXPECT_EQ(cancelRefusal(0), core::text(core::TextId::SelectToCancel));

    // One selected item without a bid price is enough for NoBidAmount; "other" has 2000 but "item"
    // has 0 until it is given 1500.
    core::AucItem& other = addItem("a2", today(13, 0, 0), 30, 2000);
    EXPECT_EQ(bidNowRefusal({}), core::text(core::TextId::SelectAuctions));
    EXPECT_EQ(bidNowRefusal({&other, &item}), core::text(core::TextId::NoBidAmount));
    item.BidPrice = 1500;
    EXPECT_EQ(bidNowRefusal({&other, &item}), std::nullopt);
}

TEST_F(ReservationDialogTest, AbsoluteTime) {
    core::AucItem& item = addItem("a1", today(12, 0, 0), 0, 0);
    // -1 means the item has no reservation seconds yet.
    EXPECT_EQ(absoluteDialogSeconds(item), -1);
    item.setReservation(90, 1000);
    EXPECT_EQ(absoluteDialogSeconds(item), 90);

    const OleDate now = today(10, 0, 0);
    // The initial moment is the end minus the seconds: 12:00:00 minus 90 s is 11:58:30. Without
    // seconds or without an end time, it falls back to now plus one minute, 10:01:00.
    EXPECT_EQ(initialAbsoluteMoment(item.EndTime, 90, now), today(11, 58, 30));
    EXPECT_EQ(initialAbsoluteMoment(item.EndTime, -1, now), today(10, 1, 0));
    EXPECT_EQ(initialAbsoluteMoment(OleDate::invalid(), 90, now), today(10, 1, 0));

    // A moment after the end clamps to 0, a day earlier gives 86400, and 11:59:59.5 is half a
    // second before the end and rounds up to 1.
    struct Case {
        OleDate chosen;
        std::int32_t seconds;
    } cases[] = {
        {today(11, 58, 30), 90},
        {today(12, 0, 0), 0},
        {today(12, 5, 0), 0},  // after the end
        {OleDate::fromParts(2024, 4, 30, 12, 0, 0), 86400},
        {OleDate(today(11, 59, 59).value() + 0.5 / 86400.0), 1},  // half a second rounds up
        {OleDate::invalid(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondsBeforeEnd(item.EndTime, c.chosen), c.seconds) << c.chosen.value();

    // A moment equal to now counts as passed, one second later does not, and an invalid moment
    // never does.
    EXPECT_TRUE(isMomentPassed(today(10, 0, 0), now));
    EXPECT_FALSE(isMomentPassed(today(10, 0, 1), now));
    EXPECT_FALSE(isMomentPassed(OleDate::invalid(), now));
}

}  // namespace
}  // namespace sorvikan::bidding
