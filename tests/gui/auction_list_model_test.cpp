/*
 * Checks the auction list's cell texts, colours, sorting, filtering and document tracking against
 * a document filled through the ListModelTest fixture. The fixture's fake clock is fixed at kNow,
 * so time-left texts and urgency colours always come out the same. It adds auctions whose end
 * times are offsets from that moment, and builds a model for a chosen layout with user id "me". In
 * every layout a head marker row comes before the auctions and a tail marker row after them, so
 * auction rows start at 1. Texts come back in the program's code page and are turned into UTF-8
 * before they are compared.
 */
#include "ui/auction_list_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/person.h"
#include "core/velto_doc.h"
#include "ui/list_cell_texts.h"

using namespace sorvikan;
using namespace sorvikan::core::literals;
using core::AucItem;
using core::OleDate;

namespace {

// Expectations are written as UTF-8 literals, but the model returns code-page bytes, so the actual
// value is converted to let the two compare.
std::string utf8(const std::string& cp932) {
    return core::cp932::toUtf8(cp932);
}

// The fixture's clock and every end time in these tests are derived from this one moment.
const OleDate kNow = OleDate::fromParts(2026, 12, 17, 12, 0, 0);

class ListModelTest : public ::testing::Test {
protected:
    // toTimeT() is dereferenced without a check, so kNow has to be a valid date.
    ListModelTest()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(*kNow.toTimeT()))) {}

    // Registers the seller before creating the auction so that later lookups such as
    // sellers().find("carol") return a person. The end time is kNow plus secondsLeft, so a
    // negative value gives an auction that has already ended. The returned reference is to the
    // item the document now holds.
    AucItem& add(const std::string& id, long long secondsLeft,
                 const std::string& seller = "seller") {
        m_doc.sellers().findOrCreate(seller);
        auto item = m_doc.createAuction(core::AucItemCreation(id, 0, "title " + id, seller));
        item->EndTime = kNow.addSeconds(secondsLeft);
        return *m_doc.insertAuction(std::move(item));
    }
    // The user id set here is compared with HighestBidder: in Colours, "me" as the highest bidder
    // gets the blue leading colours and "rival" gets the green ones.
    std::unique_ptr<ui::AuctionListModel> make(ui::ListLayout layout) {
        auto model = std::make_unique<ui::AuctionListModel>(m_doc, m_clock);
        model->setLayout(layout);
        model->setUserId("me");
        return model;
    }
    // Lists the id of each row from top to bottom, markers included, so a test can compare a whole
    // order at once.
    std::vector<std::string> order(const ui::AuctionListModel& model) const {
        std::vector<std::string> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.push_back(model.itemAt(row)->AuctionId);
        return ids;
    }

    std::shared_ptr<core::FakeClock> m_clock;
    core::CVeltoDoc m_doc;
};

// Style 0 rounds up to the next whole minute and carries the result upward: 59 min 30 s shows as 1
// hour 00 min, and 23 h 59 min 01 s rolls over to 1 day 00 hours 00 min. A negative remainder
// shows the ended text. Style 2, an invalid date and a date in 1999 each give an empty string.
TEST(ListCellTexts, TimeLeft) {
    struct Case {
        long long secondsLeft;
        const char* style0;
        const char* style1;
    };
    const Case cases[] = {
        {59 * 60 + 30, "1時間00分", "01:00"},
        {30, "1分", "00:01"},
        {0, "0分", "00:00"},
        {-1, "(終了)", "(終了)"},
        {2 * 86400 + 3 * 3600 + 4 * 60, "2日03時間04分", "2-03:04"},
        {23 * 3600 + 59 * 60 + 1, "1日00時間00分", "1-00:00"},
    };
    for (const Case& c : cases) {
        const OleDate end = kNow.addSeconds(c.secondsLeft);
        EXPECT_EQ(utf8(ui::timeLeftText(end, kNow, 0)), c.style0) << c.secondsLeft;
        EXPECT_EQ(utf8(ui::timeLeftText(end, kNow, 1)), c.style1) << c.secondsLeft;
    }
    EXPECT_EQ(ui::timeLeftText(kNow, kNow, 2), "");
    EXPECT_EQ(ui::timeLeftText(OleDate::invalid(), kNow, 0), "");
    EXPECT_EQ(ui::timeLeftText(OleDate::fromParts(1999, 12, 31), kNow, 0), "");
}

// End dates in 1998 and 1999 format as empty. thousands() groups digits in threes and keeps the
// sign in front, INT32_MIN included, and priceText(0) is empty rather than "0".
TEST(ListCellTexts, EndDateAndNumbers) {
    const OleDate end = OleDate::fromParts(2026, 12, 19, 9, 5, 0);  // a Saturday
    EXPECT_EQ(utf8(ui::endDateText(end, 0)), "12月19日(土) 09時05分");
    EXPECT_EQ(utf8(ui::endDateText(end, 1)), "12/19(土) 09:05");
    EXPECT_EQ(ui::endDateText(OleDate::fromParts(1998, 1, 1), 0), "");
    EXPECT_EQ(ui::thousands(0), "0");
    EXPECT_EQ(ui::thousands(999), "999");
    EXPECT_EQ(ui::thousands(1000), "1,000");
    EXPECT_EQ(ui::thousands(1234567), "1,234,567");
    EXPECT_EQ(ui::thousands(-1234), "-1,234");
    EXPECT_EQ(ui::thousands(INT32_MIN), "-2,147,483,648");
    EXPECT_EQ(ui::priceText(0), "");
}

// A region takes the number of the prefecture its text begins with, so "沖縄県那覇市" gets the number of
// 沖縄県. Text that matches no prefecture, the empty string and a lone first character all give 9999,
// which sorts them last by region.
TEST(ListCellTexts, RegionNumbers) {
    const std::pair<const char*, int> cases[] = {
        {"北海道", 0},        {"東京都", 7},      {"和歌山県", 29}, {"京都府", 26}, {"海外", 47},
        {"沖縄県那覇市", 46}, {"ブラジル", 9999}, {"", 9999},       {"東", 9999},
    };
    for (const auto& [region, number] : cases)
        EXPECT_EQ(ui::regionNumber(core::cp932::fromUtf8(region)), number) << region;
}

// Only the red channel carries urgency, and it falls as the end gets further away: 255 at half an
// hour, 255 - 138 = 117 just past 23 hours, 0x1F at 30 hours and 0 at 48 hours. An ended auction
// is grey. lightened() leaves white unchanged and raises each channel of black to 0xAA.
TEST(ListCellTexts, UrgencyAndLightening) {
    EXPECT_EQ(ui::urgencyColour(kNow.addSeconds(-1), kNow), 0xC0C0C0u);
    EXPECT_EQ(ui::urgencyColour(kNow.addSeconds(1800), kNow), 0xFF0000u);
    EXPECT_EQ(ui::urgencyColour(kNow.addSeconds(23 * 3600 + 10), kNow),
              static_cast<std::uint32_t>(255 - 138) << 16);
    EXPECT_EQ(ui::urgencyColour(kNow.addSeconds(30 * 3600), kNow), 0x1F0000u);
    EXPECT_EQ(ui::urgencyColour(kNow.addSeconds(48 * 3600), kNow), 0u);
    EXPECT_EQ(ui::lightened(0x000000), 0xAAAAAAu);
    EXPECT_EQ(ui::lightened(0xFF0000), 0xFFAAAAu);
    EXPECT_EQ(ui::lightened(0xFFFFFF), 0xFFFFFFu);
}

// Rows follow end time: b200 ended a minute ago, a100 ends in one hour and c300 in two, all
// between the markers.
TEST_F(ListModelTest, OneLineCellTexts) {
    AucItem& a = add("a100", 3600, "bob");
    a.ServerNumber = 12;
    a.StartPrice = 1500;
    a.CurrentPrice = 12000;
    a.HasReserve = 1;
    a.BuyNowPrice = 1000;
    a.PaymentMethods = 1 | 4;
    a.SellerRating = 42;
    a.BidCount = 0;
    a.NoExtension = 1;
    a.BidPrice = 15000;
    AucItem& b = add("b200", -60, "carol");
    b.SellerRating = AucItem::kNewSellerRating;
    b.Ended = 1;
    core::Person* carol = m_doc.sellers().find("carol");
    carol->GoodRatings = 10;
    carol->BadRatings = 3;
    AucItem& c = add("c300", 7200, "dave");
    c.SellerRating = 5;
    core::Person* dave = m_doc.sellers().find("dave");
    dave->GoodRatings = 5;
    dave->BadRatings = 1;
    auto model = make(ui::ListLayout::OneLine);
    ASSERT_EQ(order(*model), (std::vector<std::string>{"__auction_id_head__", "b200", "a100",
                                                       "c300", "__auction_id_tail__"}));

    struct Case {
        int row;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {2, 1, "a100"},        {2, 2, "12"},         {3, 2, ""},        {2, 4, "42 (?\?)"},
        {1, 4, "新規"},        {3, 4, "5 (1)"},      {2, 12, "1,500"},  {2, 13, "(最) 12,000"},
        {2, 14, "(即) 1,000"}, {2, 15, "最"},        {2, 16, ""},       {1, 16, "0"},
        {1, 17, "なし(確)"},   {2, 19, "1時間00分"}, {1, 19, "(終了)"}, {2, 20, "(延無)"},
        {3, 20, "　　"},       {2, 21, "YK,JB"},     {2, 22, "15,000"}, {0, 1, ""},
        {4, 10, ""},
    };
    for (const Case& t : cases)
        EXPECT_EQ(utf8(model->cellText(t.row, t.column)), t.text) << t.row << "," << t.column;
    // data() with DisplayRole returns the same text as cellText, as a QString.
    EXPECT_EQ(model->data(model->index(2, 13), Qt::DisplayRole).toString(),
              QStringLiteral("(最) 12,000"));
    EXPECT_EQ(model->headerData(19, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("残り時間"));
}

TEST_F(ListModelTest, MultiLineCellTexts) {
    AucItem& a = add("a100", 3600, "bob");
    a.ServerNumber = 3;
    a.Quantity = 2;
    a.PaymentMethods = 2;
    a.StartPrice = 2000;
    a.BuyNowPrice = 2000;
    a.Comment = "note";
    // Multi-line layouts pack several one-line columns into one cell, separated by newlines. A
    // comment is joined to the title with ■ unless CommentBreak is set; in that case the comment
    // goes on its own line.
    const std::pair<ui::ListLayout, std::vector<std::pair<int, const char*>>> cases[] = {
        {ui::ListLayout::TwoLines,
         {{1, "a100\nNo.3"}, {5, "note■title a100"}, {6, "\n2 (EB)"}, {9, "2,000\n(即) 2,000"}}},
        {ui::ListLayout::FiveLines,
         {{1, "bob\n0 (?\?)\n\n数量：2 (EB)\na100(No.3)"},
          {6, "開始：2,000\n希望：2,000 (即)\n現在： \n予約：\n"}}},
        {ui::ListLayout::SevenLines, {{1, "bob\n0 (?\?)\n\n数量：2\n支払：EB\na100\nNo.3"}}},
    };
    for (const auto& [layout, cells] : cases) {
        auto model = make(layout);
        for (const auto& [column, expected] : cells)
            EXPECT_EQ(utf8(model->cellText(1, column)), expected)
                << static_cast<int>(layout) << "," << column;
    }
    a.CommentBreak = 1;
    // A new model is built after the change, so the two-line cell is read again.
    auto model = make(ui::ListLayout::TwoLines);
    EXPECT_EQ(utf8(model->cellText(1, 5)), "note\ntitle a100");
}

// Auctions sort by end time, so e (ended) is row 1, r row 2, l row 3 and o row 4. r's bid of 900
// is below its current price of 1000, l is led by the fixture's user "me", and o is led by
// "rival".
TEST_F(ListModelTest, Colours) {
    add("e", -5);
    AucItem& reserved = add("r", 600);
    reserved.CurrentPrice = 1000;
    reserved.BidPrice = 900;
    AucItem& leading = add("l", 700);
    leading.CurrentPrice = 1000;
    leading.BidPrice = 2000;
    leading.HighestBidder = "me";
    AucItem& outbid = add("o", 800);
    outbid.CurrentPrice = 1000;
    outbid.BidPrice = 2000;
    outbid.HighestBidder = "rival";
    outbid.BuyNowPrice = 900;
    outbid.Label = 1;
    outbid.HasReserve = 1;
    auto model = make(ui::ListLayout::OneLine);
    ASSERT_EQ(order(*model), (std::vector<std::string>{"__auction_id_head__", "e", "r", "l", "o",
                                                       "__auction_id_tail__"}));
    struct Case {
        int row;
        int column;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {1, 10, 0x808080}, {1, 0, 0xFF0000},  {2, 10, 0x000000}, {2, 22, 0xFF0000},
        {2, 23, 0xFF0000}, {3, 22, 0x0000FF}, {3, 17, 0x0000FF}, {4, 22, 0x008000},
        {4, 17, 0x000000}, {4, 14, 0x800000}, {4, 10, 0xFF0000}, {4, 13, 0x808080},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model->cellColour(c.row, c.column), c.colour) << c.row << "," << c.column;
    // squareColour gives row 1's ended auction the same grey that urgencyColour uses for an ended
    // time, and gives no colour at all for a marker row.
    EXPECT_EQ(model->squareColour(1, 19), std::optional<std::uint32_t>(0xC0C0C0));
    EXPECT_EQ(model->squareColour(4, 8), std::optional<std::uint32_t>(0xFF0000));
    EXPECT_EQ(model->squareColour(0, 19), std::nullopt);
    EXPECT_EQ(model->rowBackground(0), 0xFFFFFFu);
    EXPECT_EQ(model->rowBackground(1), 0xDCFFFFu);
    EXPECT_EQ(model->rowBackground(2), 0xFFFFFFu);
    // The model is not rebuilt, yet blacklisting the seller still darkens the row, so the
    // blacklist is read each time a background is requested.
    m_doc.blacklist().findOrCreate("seller");
    EXPECT_EQ(model->rowBackground(2), 0x404040u);
}

// lineAlignment returns one character per line of a multi-line cell. lineBold takes a row, a
// column and a line, and a marker row has no bold line.
TEST_F(ListModelTest, LineAlignmentAndBoldLines) {
    AucItem& item = add("a", 100);
    item.BidPrice = 500;
    auto two = make(ui::ListLayout::TwoLines);
    EXPECT_EQ(two->lineAlignment(1, 0), 'L');
    EXPECT_EQ(two->lineAlignment(1, 1), 'R');
    EXPECT_EQ(two->lineAlignment(8, 0), 'R');
    EXPECT_FALSE(two->lineBold(1, 10, 1));
    auto five = make(ui::ListLayout::FiveLines);
    EXPECT_EQ(five->lineAlignment(5, 1), 'R');
    EXPECT_EQ(five->lineAlignment(5, 3), 'L');
    EXPECT_TRUE(five->lineBold(1, 6, 2));
    EXPECT_FALSE(five->lineBold(1, 6, 1));
    EXPECT_TRUE(five->lineBold(1, 4, 0));
    EXPECT_FALSE(five->lineBold(0, 0, 0));
}

// A rating turns red once bad ratings reach one percent of all ratings: 1 of 100 does, 9 of 999
// does not. No ratings at all, or an unknown bad count, leave it uncoloured.
TEST_F(ListModelTest, PoorRatingIsRedFromOnePercent) {
    struct Case {
        std::int32_t good, bad;
        bool red;
    };
    const Case cases[] = {
        {99, 1, true}, {990, 9, false}, {0, 0, false}, {5, core::Person::kUnknownRatings, false}};
    for (const Case& c : cases) {
        core::Person* p = m_doc.sellers().findOrCreate("seller");
        p->GoodRatings = c.good;
        p->BadRatings = c.bad;
        // The first pass adds the only auction and later passes reuse it, so each case changes
        // only the shared seller's counts before it builds a new model.
        AucItem& item = m_doc.auctions().size() ? *m_doc.auctions()[0] : add("x", 100);
        item.SellerRating = 10;
        auto model = make(ui::ListLayout::OneLine);
        EXPECT_EQ(model->cellColour(1, 4), c.red ? 0xFF0000u : 0u) << c.good << "/" << c.bad;
    }
}

// With no sort chosen, rows follow end time: b (100 s), c (200 s), a (300 s).
TEST_F(ListModelTest, SortingKeepsMarkersAndBreaksTiesByEndTime) {
    add("a", 300).CurrentPrice = 500;
    add("b", 100).CurrentPrice = 500;
    add("c", 200).CurrentPrice = 100;
    auto model = make(ui::ListLayout::OneLine);
    const std::string head(AucItem::kHeadMarkerId), tail(AucItem::kTailMarkerId);
    EXPECT_EQ(order(*model), (std::vector<std::string>{head, "b", "c", "a", tail}));
    // Sorting by current price puts c's 100 first. a and b tie at 500 and fall back to end time,
    // so b comes before a.
    model->sortByColumn(13);
    EXPECT_EQ(order(*model), (std::vector<std::string>{head, "c", "b", "a", tail}));
    // A second sort on the same column reverses the order. The key is the column plus one, negated
    // for descending, which gives -14 for column 13. The a/b tie still keeps b first.
    model->sortByColumn(13);
    EXPECT_EQ(model->sortKey(), -14);
    EXPECT_EQ(order(*model), (std::vector<std::string>{head, "b", "a", "c", tail}));
    // Marker rows 0 and 4 are dropped and the repeated row 2 counts once, which leaves the
    // auctions at rows 1 and 2.
    EXPECT_EQ(model->auctionsAt({0, 4, 2, 2, 1}).size(), 2u);
}

// Sorting compares values read out of the auctions once; each kind of value must still order as
// the field does: texts by their bytes past the first eight and above 0x7F, numbers through
// their sign and the new-seller rating, two-part statuses, and ties by end time either way.
TEST_F(ListModelTest, SortKeysOrderAsTheirFieldsDo) {
    const std::vector<std::string> ids = {"a", "b", "c", "d", "e"};
    // End times fall by 100 s per id, from a at 500 s to e at 100 s, so among tied values the
    // later id comes first in both directions.
    for (std::size_t i = 0; i < ids.size(); ++i) add(ids[i], 500 - 100 * static_cast<int>(i));
    auto at = [&](const std::string& id) -> AucItem& { return *m_doc.auctions().find(id); };
    struct Case {
        const char* what;
        int column;  // of the one-line layout
        std::function<void(AucItem&, std::size_t)> set;
        std::vector<std::string> ascending, descending;
    };
    // Titles that share their first eight characters are ordered by the bytes that follow, so
    // "abcdefgh" < "abcdefgh10" < "abcdefgh2". Both code-page titles sort after the ASCII ones.
    const std::vector<std::string> titles = {"abcdefgh2", "abcdefgh10", "abcdefgh",
                                             std::string("あ"_sj), std::string("ｱ"_sj)};
    // The new-seller rating sorts below every real rating, even -3, and INT32_MAX sorts above 500
    // among the prices.
    const std::int32_t ratings[] = {5, AucItem::kNewSellerRating, -3, 5, 0};
    const std::int32_t prices[] = {500, 500, 100, 100, 2147483647};
    // Statuses order by job status first and bid status second: (None, None) < (None, Placed) <
    // (None, Failed) < (Failed, None).
    const std::pair<core::JobStatus, core::BidStatus> states[] = {
        {core::JobStatus::Failed, core::BidStatus::None},
        {core::JobStatus::None, core::BidStatus::Placed},
        {core::JobStatus::None, core::BidStatus::None},
        {core::JobStatus::Failed, core::BidStatus::None},
        {core::JobStatus::None, core::BidStatus::Failed}};
    const Case cases[] = {
        {"title",
         10,
         [&](AucItem& item, std::size_t i) { item.Title = titles[i]; },
         {"c", "b", "a", "d", "e"},
         {"e", "d", "a", "b", "c"}},
        {"rating",
         4,
         [&](AucItem& item, std::size_t i) { item.SellerRating = ratings[i]; },
         {"b", "c", "e", "d", "a"},
         {"d", "a", "e", "c", "b"}},
        {"price",
         13,
         [&](AucItem& item, std::size_t i) { item.CurrentPrice = prices[i]; },
         {"d", "c", "b", "a", "e"},
         {"e", "b", "a", "d", "c"}},
        {"status",
         23,
         [&](AucItem& item, std::size_t i) {
             item.AucItemValue = states[i].first;
             item.BidValue = states[i].second;
         },
         {"c", "b", "e", "d", "a"},
         {"d", "a", "e", "b", "c"}},
    };
    const std::string head(AucItem::kHeadMarkerId), tail(AucItem::kTailMarkerId);
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < ids.size(); ++i) c.set(at(ids[i]), i);
        auto model = make(ui::ListLayout::OneLine);
        // A key of column + 1 sorts ascending and its negation sorts descending. After each sort,
        // rowOf must map every row's item back to that row, so the item-to-row lookup has to
        // follow the new order.
        for (int key : {c.column + 1, -(c.column + 1)}) {
            model->setSortKey(key);
            std::vector<std::string> expected = key > 0 ? c.ascending : c.descending;
            expected.insert(expected.begin(), head);
            expected.push_back(tail);
            EXPECT_EQ(order(*model), expected) << c.what << " " << key;
            for (int row = 0; row < model->rowCount(); ++row)
                EXPECT_EQ(model->rowOf(model->itemAt(row)), row) << c.what << " " << key;
        }
    }
}

// Region sorting uses regionNumber, so the foreign region's 9999 puts it after both prefectures.
TEST_F(ListModelTest, RegionSortPutsUnknownLast) {
    add("a", 100).Region = "ブラジル"_sj;
    add("b", 200).Region = "東京都"_sj;
    add("c", 300).Region = "北海道"_sj;
    auto model = make(ui::ListLayout::OneLine);
    model->sortByColumn(5);
    EXPECT_EQ(order(*model)[1], "c");
    EXPECT_EQ(order(*model)[2], "b");
    EXPECT_EQ(order(*model)[3], "a");
}

// Date filter -1 keeps all three auctions and 0 keeps only the open one. Filter 1 also keeps the
// auction that ended a second ago but not the one that ended two days ago. The label mask keeps an
// auction whose label bit is set: 1 << 2 keeps only the label-2 auction, and 1 keeps the two with
// label 0.
TEST_F(ListModelTest, Filters) {
    add("gone1s", -1);
    add("gone2d", -2 * 86400);
    add("open", 100).Label = 2;
    auto model = make(ui::ListLayout::OneLine);
    struct Case {
        int dateFilter;
        std::uint32_t labels;
        std::size_t shown;
    };
    const Case cases[] = {
        {-1, 0xFFFFFFFF, 3}, {0, 0xFFFFFFFF, 1}, {1, 0xFFFFFFFF, 2}, {-1, 1u << 2, 1}, {-1, 1u, 2}};
    for (const Case& c : cases) {
        model->setFilters({c.dateFilter, c.labels});
        EXPECT_EQ(model->auctionCount(), c.shown) << c.dateFilter << " " << c.labels;
    }
}

// The model follows the document's own add and delete calls without being rebuilt. After the
// delete, one auction plus the two markers make three rows, and the removed item maps to -1.
TEST_F(ListModelTest, FollowsTheDocument) {
    add("a", 100);
    auto model = make(ui::ListLayout::TwoLines);
    AucItem* added = m_doc.AddAuction("z9");
    ASSERT_NE(added, nullptr);
    EXPECT_GE(model->rowOf(added), 1);
    EXPECT_EQ(model->auctionCount(), 2u);
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(model->rowOf(model->itemAt(row)), row);
    m_doc.DeleteAuctions({added});
    EXPECT_EQ(model->auctionCount(), 1u);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->rowOf(added), -1);
}

}  // namespace
