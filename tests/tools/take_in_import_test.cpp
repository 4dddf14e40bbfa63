/*
 * Tests TakeInImport, which adds search-result entries to a CVeltoDoc and, when given a price
 * filter, keeps each new auction pending until its page arrives and its price decides whether it
 * stays. pageArrived plays the part of the document's job-end handler: it sets the price, then
 * asks the document for its verdict. The filter is installed on the document while an import lives
 * and is cleared when the import ends. The same file also covers itemListRows, which orders and
 * checks search rows, and the mapping between page limits and slider positions.
 */
#include "tools/take_in_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/auc_item.h"
#include "core/cp932_literal.h"
#include "core/velto_doc.h"
#include "tools/item_list_choice.h"
#include "tools/listing_fetch.h"

namespace sorvikan::tools {
namespace {

using namespace core::literals;

std::vector<site::SearchResultEntry> entries(std::initializer_list<const char*> ids) {
    std::vector<site::SearchResultEntry> out;
    // Only the auction id is filled in; every other field of the entry is zero or empty.
    for (const char* id : ids) out.push_back({0, id, {}, {}});
    return out;
}

std::unique_ptr<AuctionFilter> priceRange(int from, int to) {
    auto filter = std::make_unique<AuctionFilter>();
    filter->setPriceFrom(from);
    filter->setPriceTo(to);
    return filter;
}

// An auction's information job ended with this price, as the document's job end handler
// applies it.
bool pageArrived(core::CVeltoDoc& doc, const char* id, int price) {
    // Returns false when the auction is not in the document; otherwise it returns
    // applyTakeInVerdict's result, which was false for the auction the filter dropped and true for
    // the ones kept.
    core::AucItem* item = doc.findAuction(id);
    if (!item) return false;
    item->CurrentPrice = price;
    return doc.applyTakeInVerdict(*item, false);
}

TEST(TakeInImport, FilterDropsAuctionsOutsideTheRangeAndCountsTheAccepted) {
    core::CVeltoDoc doc;
    doc.insertAuction(doc.createAuction({"old"}));
    doc.findAuction("old")->CurrentPrice = 1;
    {
        // "old" is already in the document, so it is skipped, leaving three new auctions to wait
        // on the filter.
        TakeInImport import(doc, entries({"a", "b", "old", "c"}), priceRange(100, 200));
        // The auction already in the list is neither fetched again nor filtered.
        EXPECT_EQ(import.createdIds(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(import.total(), 3);
        EXPECT_FALSE(doc.findAuction("old")->PendingFilter);
        // The progress text counts accepted auctions, then processed against total: nothing has
        // arrived yet, so it shows 0 and 0/3.
        EXPECT_EQ(import.progressText(), "新たに取得したオークション数：0\n\n処理中：0/3"_sj);

        EXPECT_TRUE(pageArrived(doc, "a", 100));
        EXPECT_FALSE(pageArrived(doc, "b", 201));
        EXPECT_EQ(doc.findAuction("b"), nullptr);
        // "a" at 100 is accepted, since the lower bound includes 100, and "b" at 201 is dropped,
        // giving 1 accepted and 2/3 processed.
        EXPECT_EQ(import.progressText(), "新たに取得したオークション数：1\n\n処理中：2/3"_sj);
        EXPECT_FALSE(import.done());
        // A cancelled job leaves the auction waiting.
        EXPECT_TRUE(doc.applyTakeInVerdict(*doc.findAuction("c"), true));
        EXPECT_EQ(doc.pendingFilterCount(), 1);

        // Stopping removes what still waits and keeps the accepted ones.
        EXPECT_EQ(import.stopRemaining(), 1u);
        EXPECT_EQ(doc.findAuction("c"), nullptr);
        EXPECT_NE(doc.findAuction("a"), nullptr);
        EXPECT_EQ(doc.pendingFilterCount(), 0);
        EXPECT_TRUE(import.done());
    }
    // Once the import goes out of scope, the document no longer holds a filter.
    EXPECT_EQ(doc.takeInFilter(), nullptr);
}

TEST(TakeInImport, WithoutFilterOrEntriesNothingWaits) {
    core::CVeltoDoc doc;
    doc.setTakeInFilter(priceRange(1, 2));
    {
        // With no entries, the import also clears a filter that was already set on the document,
        // and adds nothing.
        TakeInImport none(doc, {}, priceRange(1, 2));
        EXPECT_EQ(doc.takeInFilter(), nullptr);
        EXPECT_EQ(doc.auctions().size(), 0u);
    }
    // Without a filter nothing is held back: the import is done at once, and any price keeps the
    // auction.
    TakeInImport plain(doc, entries({"a", "b"}), nullptr);
    EXPECT_FALSE(plain.filtering());
    EXPECT_TRUE(plain.done());
    EXPECT_EQ(doc.pendingFilterCount(), 0);
    EXPECT_TRUE(pageArrived(doc, "a", 999999));
}

TEST(TakeInImport, FollowsAcceptedAuctionsOnlyWhenAsked) {
    core::CVeltoDoc doc;
    TakeInImport import(doc, entries({"a", "b", "c"}), priceRange(0, 0));
    pageArrived(doc, "a", 5);
    // Before setShowWhileFiltering is called, an acceptance is not queued to be shown. Afterwards,
    // each acceptance can be taken only once.
    EXPECT_FALSE(import.takeAcceptedToShow());
    import.setShowWhileFiltering(true);
    pageArrived(doc, "b", 5);
    EXPECT_TRUE(import.takeAcceptedToShow());
    EXPECT_FALSE(import.takeAcceptedToShow());
}

TEST(ItemListChoice, KeywordsOrderAndCheckTheRows) {
    core::CVeltoDoc doc;
    doc.addToList(core::PersonListKind::Blacklist, "black");
    std::vector<site::SearchResultEntry> found{
        {0, "a", std::string("三脚"_sj), ""},
        {0, "b", std::string("デジタルカメラ"_sj), "black"},
        {0, "c", std::string("かめらバッグ"_sj), "ok_seller"},
        {0, "d", std::string("レンズ"_sj), "black"},
    };
    struct Row {
        std::size_t entry;
        ItemListRow::State state;
        bool checked;
    };
    struct Case {
        const char* name;
        std::string include;
        bool applyBlacklist;
        std::vector<Row> rows;
    };
    // With a keyword, matching rows come first and are checked, and the rest follow unchecked,
    // each group keeping its order. "c" matches even though its title spells the word in a
    // different kana script. Applying the blacklist drops only blacklisted rows and keeps rows
    // whose seller is empty.
    const Case cases[] = {
        {"no keywords",
         "",
         false,
         {{0, ItemListRow::UnknownSeller, true},
          {1, ItemListRow::Blacklisted, true},
          {2, ItemListRow::Ok, true},
          {3, ItemListRow::Blacklisted, true}}},
        {"matches first",
         std::string("カメラ"_sj),
         false,
         {{1, ItemListRow::Blacklisted, true},
          {2, ItemListRow::Ok, true},
          {0, ItemListRow::UnknownSeller, false},
          {3, ItemListRow::Blacklisted, false}}},
        {"blacklist hidden, unknown sellers kept",
         "",
         true,
         {{0, ItemListRow::UnknownSeller, true}, {2, ItemListRow::Ok, true}}},
    };
    for (const Case& c : cases) {
        auto rows = itemListRows(found, c.include, "", c.applyBlacklist, doc.blacklist());
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].entry, c.rows[i].entry) << c.name << " row " << i;
            EXPECT_EQ(rows[i].state, c.rows[i].state) << c.name << " row " << i;
            EXPECT_EQ(rows[i].checked, c.rows[i].checked) << c.name << " row " << i;
            // A row counts as selected only when it is checked and a keyword was given.
            EXPECT_EQ(rows[i].selected, c.rows[i].checked && !c.include.empty())
                << c.name << " row " << i;
        }
    }
    EXPECT_EQ(itemListStateText(ItemListRow::UnknownSeller), "不明"_sj);
    EXPECT_EQ(itemListStateText(ItemListRow::Blacklisted), "ブラック"_sj);
}

TEST(ListingFetch, SliderPositionsOfStoredLimits) {
    struct Case {
        std::int32_t limit;
        int position;
    };
    // 0 maps to position 17, values of 1 or below map to 0, and 200 or above stops at 16; values
    // in between fall on the steps shown.
    const Case cases[] = {{0, 17},  {-3, 0},   {1, 0},    {7, 6},    {12, 9},
                          {15, 10}, {199, 15}, {200, 16}, {5000, 16}};
    for (const Case& c : cases) EXPECT_EQ(pageLimitPosition(c.limit), c.position) << c.limit;
    EXPECT_EQ(pageLimitAt(17), 0);
    EXPECT_EQ(pageLimitAt(9), 10);
    // pageLimitAt returns 0 for a position past the scale, as with 99, and 1 for a negative one.
    EXPECT_EQ(pageLimitAt(99), 0);
    EXPECT_EQ(pageLimitAt(-1), 1);
}

}  // namespace
}  // namespace sorvikan::tools
