/*
 * Tests analyseBidders, which counts for each bidder the auctions they bid in and the ones they
 * did not win. It also tests sortBidderStats, driven by BidderSortState, and bidHistoryTable with
 * groupedNumber, which lay a bid history out with one column per bidder. The history helper builds
 * a BidHistory from a winner and entries that all share one time and one price, so only the bidder
 * and the entry type vary.
 */
#include "tools/bidder_analysis.h"

#include <gtest/gtest.h>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/text_table.h"
#include "tools/bid_history_table.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::tools {
namespace {

using site::BidHistory;
using site::BidHistoryEntry;

BidHistory history(std::string winner, std::vector<std::pair<std::string, std::int32_t>> events) {
    BidHistory h;
    h.winner = std::move(winner);
    for (auto& [bidder, type] : events)
        h.add(
            BidHistoryEntry{core::OleDate::fromParts(2026, 12, 24, 21, 5), type, bidder, 1200, {}});
    return h;
}

// Rows come in first-seen order and ids are compared exactly, so "Taro" is counted apart from
// "taro". taro bids in three auctions and wins the first, which gives 3 bid and 2 lost. hanako's
// two bids in the second count as one auction. The empty bidder of the start entry gets no row.
TEST(BidderAnalysis, CountsAuctionsBidInAndNotWon) {
    // taro bids in three ended auctions and wins one; hanako bids twice in the second; jiro
    // bids only in an auction that still runs, which nobody has won yet.
    const std::vector<BidHistory> histories = {
        history("taro", {{"", 1}, {"taro", 2}, {"hanako", 3}}),
        history("hanako", {{"taro", 2}, {"hanako", 2}, {"hanako", 3}}),
        history("jiro", {{"Taro", 2}, {"taro", 3}, {"jiro", 4}}),
        history("", {{"jiro", 2}}),
    };
    const std::vector<BidderStats> stats = analyseBidders(histories);
    struct Row {
        std::string id;
        int bid, lost;
    };
    const std::vector<Row> expected = {
        {"taro", 3, 2}, {"hanako", 2, 1}, {"Taro", 1, 1}, {"jiro", 2, 1}};
    ASSERT_EQ(stats.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(stats[i].bidderId, expected[i].id);
        EXPECT_EQ(stats[i].auctionsBid, expected[i].bid);
        EXPECT_EQ(stats[i].auctionsLost, expected[i].lost);
    }
}

// The default sort is by id, ignoring case. A second click on the same column reverses the order,
// and a click on another column starts ascending. Ties keep their input order in both directions:
// bob stays before alice2, who also has 3 bids, even when reversed.
TEST(BidderAnalysis, SortsByAColumnAndReversesOnTheSecondClick) {
    const std::vector<BidderStats> stats = {
        {"bob", 3, 1}, {"Alice", 1, 1}, {"carol", 2, 0}, {"alice2", 3, 2}};
    auto ids = [](std::vector<BidderStats> s, BidderSortState state) {
        sortBidderStats(s, state.column, state.reversed);
        std::vector<std::string> out;
        for (const auto& row : s) out.push_back(row.bidderId);
        return out;
    };
    BidderSortState state;
    EXPECT_EQ(ids(stats, state), (std::vector<std::string>{"Alice", "alice2", "bob", "carol"}))
        << "case ignored";
    state.click(BidderColumn::AuctionsBid);
    EXPECT_EQ(ids(stats, state), (std::vector<std::string>{"Alice", "carol", "bob", "alice2"}));
    state.click(BidderColumn::AuctionsBid);
    EXPECT_EQ(ids(stats, state), (std::vector<std::string>{"bob", "alice2", "carol", "Alice"}));
    state.click(BidderColumn::AuctionsLost);
    EXPECT_FALSE(state.reversed) << "another column starts ascending";
    EXPECT_EQ(ids(stats, state), (std::vector<std::string>{"carol", "bob", "Alice", "alice2"}));
}

// The header is the DateTime text, then an unnamed column, then the bidders in first-seen order,
// without the empty bidder. Each row has the date as MM/DD hh:mm, left empty for an invalid date,
// and a single filled cell. That cell holds the start text, an amount grouped with commas, the
// cancel text, or an Other entry's own text. Bid and Cancel rows are red, BuyNow rows blue, and
// the rest black.
TEST(BidHistoryTable, OneColumnPerBidderAndARowPerEvent) {
    BidHistory h;
    h.add({core::OleDate::fromParts(2026, 12, 24, 21, 5), BidHistoryEntry::Start, "", 1000, {}});
    h.add({core::OleDate::fromParts(2026, 12, 25, 9, 30), BidHistoryEntry::Bid, "taro", 1200, {}});
    h.add({core::OleDate::fromParts(2026, 12, 25, 9, 31),
           BidHistoryEntry::AutoBid,
           "hanako",
           1234567,
           {}});
    h.add(
        {core::OleDate::fromParts(2026, 12, 26, 0, 1), BidHistoryEntry::Cancel, "taro", 1200, {}});
    h.add({core::OleDate::fromParts(2026, 12, 26, 0, 2), BidHistoryEntry::Other, "hanako", 900,
           sj("削除"_sj)});
    h.add({core::OleDate::invalid(), BidHistoryEntry::BuyNow, "jiro", 30000, {}});

    const BidHistoryTable table = bidHistoryTable(h);
    EXPECT_EQ(table.headers,
              (std::vector<std::string>{std::string(core::text(core::TextId::DateTime)), "", "taro",
                                        "hanako", "jiro"}));
    using C = BidHistoryTable::Colour;
    const std::vector<std::pair<std::vector<std::string>, C>> expected = {
        {{"12/24 21:05", "開始", "", "", ""}, C::Black},
        {{"12/25 09:30", "", "1,200", "", ""}, C::Red},
        {{"12/25 09:31", "", "", "1,234,567", ""}, C::Black},
        {{"12/26 00:01", "", "取消", "", ""}, C::Red},
        {{"12/26 00:02", "", "", "削除", ""}, C::Black},
        {{"", "", "", "", "30,000"}, C::Blue},
    };
    ASSERT_EQ(table.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> cells;
        // The cells are CP932, so they are converted to UTF-8 to compare with the readable
        // literals.
        for (const auto& cell : table.rows[i].cells) cells.push_back(core::cp932::toUtf8(cell));
        EXPECT_EQ(cells, expected[i].first);
        EXPECT_EQ(table.rows[i].colour, expected[i].second);
    }
}

TEST(BidHistoryTable, GroupedNumbers) {
    const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},
                                                          {999, "999"},
                                                          {1000, "1,000"},
                                                          {-1234567, "-1,234,567"},
                                                          {INT32_MIN, "-2,147,483,648"}};
    // INT32_MIN checks the extreme case, whose magnitude cannot be held in an int32.
    for (auto [value, text] : cases) EXPECT_EQ(groupedNumber(value), text);
}

}  // namespace
}  // namespace sorvikan::tools
