/*
 * Tests the drag-and-drop formats: auction and seller blocks, each a zero-ended magic text and a
 * little-endian schema followed by records, written and read back; the refusal of damaged, cut or
 * foreign blocks; the byte layout of the drag source marker; the choice of drop effect; and
 * merging dropped auctions into a document. makeAuction fills the stored fields with values other
 * than their defaults, so a field lost on the way changes the bytes written a second time.
 */
#include "core/drag_formats.h"

#include <gtest/gtest.h>

#include "core/cp932_literal.h"
#include "core/group.h"
#include "core/velto_doc.h"

namespace sorvikan::core {
namespace {

using namespace sorvikan::core::literals;
using namespace std::string_literals;

// The item is created without seller or group lists, so its references keep only their keys. The
// thumbnail holds a zero byte, which must survive writing and reading.
std::unique_ptr<AucItem> makeAuction(const std::string& id, const std::string& seller = "alice") {
    auto item = std::make_unique<AucItem>(AucItemCreation{id, 3, "", seller}, nullptr, nullptr);
    item->Title = std::string("タイトル"_sj) + id;
    item->CurrentPrice = 1500;
    item->EndTime = OleDate(46000.75);
    item->Region = std::string("東京都"_sj);
    item->PaymentMethods = 0x1F;
    item->Comment = "note";
    item->Label = 2;
    item->BidPrice = 2000;
    item->BidValue = BidStatus::Failed;
    item->ThumbnailData = "\x89PIC\0\xFF-picture"s;
    item->GroupName.setKey("books");
    item->AucItemValue = JobStatus::Done;  // transient: not carried
    return item;
}

// Gives borrowed pointers; the vector keeps owning the items.
std::vector<const AucItem*> pointers(const std::vector<std::unique_ptr<AucItem>>& items) {
    std::vector<const AucItem*> out;
    for (const auto& item : items) out.push_back(item.get());
    return out;
}

TEST(DragFormatsTest, AuctionsRoundTripInIdOrderOnePerId) {
    std::vector<std::unique_ptr<AucItem>> source;
    source.push_back(makeAuction("c3"));
    source.push_back(makeAuction("a1", "bob"));
    source.push_back(makeAuction("b2"));
    auto twin = makeAuction("a1", "carol");  // a second record of an ID: the first one stays
    twin->Title = "twin";
    source.push_back(std::move(twin));

    // The 31-byte magic includes its ending zero, and the schema follows at byte 31 as four
    // little-endian bytes.
    const std::string data = writeAuctionsData(pointers(source), "books");
    ASSERT_GT(data.size(), 35u);
    EXPECT_EQ(data.substr(0, 31), "!Quorvanti!-Sorvi-kan-DragDrop\0"s);
    EXPECT_EQ(data.substr(31, 4), "\xC8\0\0\0"s);  // schema 200

    const auto read = readAuctionsData(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sourceGroup, "books");
    ASSERT_EQ(read->items.size(), 3u);
    // Read back sorted by ID, and a1 is the bob record, the first given for that ID, not carol's
    // twin.
    EXPECT_EQ(read->items[0]->AuctionId, "a1");
    EXPECT_EQ(read->items[0]->SellerId.key(), "bob");
    EXPECT_EQ(read->items[1]->AuctionId, "b2");
    EXPECT_EQ(read->items[2]->AuctionId, "c3");
    const AucItem& b2 = *read->items[1];
    EXPECT_EQ(b2.Title, std::string("タイトル"_sj) + "b2");
    EXPECT_EQ(b2.ThumbnailData, "\x89PIC\0\xFF-picture"s);
    EXPECT_EQ(b2.GroupName.key(), "books");
    EXPECT_EQ(b2.AucItemValue, JobStatus::None);

    // Every stored field survives: the items read write the same records again.
    const std::vector<const AucItem*> ordered = {source[1].get(), source[2].get(), source[0].get()};
    // ordered lists the three kept records in ID order, a1 (bob), b2, c3, leaving the twin out.
    EXPECT_EQ(writeAuctionsData(read->view(), "books"), writeAuctionsData(ordered, "books"));
}

TEST(DragFormatsTest, SellersRoundTripInOrderWithoutMerging) {
    Person zed("zed");
    zed.TotalRatings = 10;
    zed.GoodRatings = 9;
    zed.BadRatings = 1;
    zed.IsStore = 1;
    zed.AccountState = SellerAccount::Suspended;
    zed.PersonComment = std::string("良い"_sj);
    Person amy("amy");
    // Sellers are neither sorted nor merged: zed, amy, zed gives three records in that order.
    const std::string data = writeSellersData({&zed, &amy, &zed});
    // The sellers magic is 39 bytes with its zero, so their schema sits at byte 39.
    EXPECT_EQ(data.substr(0, 39), "!Quorvanti!-Sorvi-kan-DragDrop-Persons\0"s);
    EXPECT_EQ(data.substr(39, 4), "d\0\0\0"s);  // schema 100

    const auto read = readSellersData(data);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0]->SellerId(), "zed");
    EXPECT_EQ((*read)[1]->SellerId(), "amy");
    EXPECT_EQ((*read)[2]->SellerId(), "zed");
    EXPECT_EQ((*read)[0]->BadRatings, 1);
    EXPECT_EQ((*read)[0]->AccountState, SellerAccount::Suspended);
    EXPECT_EQ((*read)[0]->PersonComment, std::string("良い"_sj));
    // A Person whose ratings were never set reads back with the unknown-ratings value.
    EXPECT_EQ((*read)[1]->TotalRatings, Person::kUnknownRatings);
}

// Writes v little-endian into the four bytes at at, on a copy: 199 at 31 puts C7 00 00 00 there,
// one below the auction schema.
std::string withU32At(std::string data, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return data;
}

TEST(DragFormatsTest, DamagedOrForeignDataGivesNothing) {
    std::vector<std::unique_ptr<AucItem>> source;
    source.push_back(makeAuction("a1"));
    source.push_back(makeAuction("b2"));
    const std::string auctions = writeAuctionsData(pointers(source), "g");
    Person p("p");
    const std::string sellers = writeSellersData({&p});
    // The auction record's own schema sits right after the header, the group name and the count.
    const std::size_t firstRecord = 31 + 4 + 2 + 4;

    struct Case {
        const char* name;
        std::string data;
        bool auctionsFormat;
    };
    std::string badMagic = auctions;
    badMagic[0] = '?';
    std::string magicWithoutZero = auctions;
    // Byte 30 is the zero that ends the 31-byte magic, so the text no longer matches although the
    // first 30 bytes do.
    magicWithoutZero[30] = 'X';
    // With the group name "g", the two bytes at 35 hold the name, the count sits at 37 and the
    // first record's schema at 41; a count of 1000 claims far more records than the data holds.
    const Case cases[] = {
        {"empty", "", true},
        {"wrong magic", badMagic, true},
        {"magic not ended by its zero", magicWithoutZero, true},
        {"sellers data read as auctions", sellers, true},
        {"auctions data read as sellers", auctions, false},
        {"older auctions schema", withU32At(auctions, 31, 199), true},
        {"newer auctions schema", withU32At(auctions, 31, 201), true},
        {"newer auction record", withU32At(auctions, firstRecord, 1001), true},
        {"count beyond the data", withU32At(auctions, 31 + 4 + 2, 1000), true},
        {"truncated auctions", auctions.substr(0, auctions.size() - 1), true},
        {"newer sellers schema", withU32At(sellers, 39, 101), false},
        {"newer person record", withU32At(sellers, 39 + 8, 401), false},
        {"truncated sellers", sellers.substr(0, sellers.size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.auctionsFormat)
            EXPECT_FALSE(readAuctionsData(c.data));
        else
            EXPECT_FALSE(readSellersData(c.data));
    }
    // Every cut of a good block fails cleanly, never with a partial result.
    for (std::size_t cut = 0; cut < auctions.size(); cut += 7)
        EXPECT_FALSE(readAuctionsData(auctions.substr(0, cut)));
    // The unaltered blocks still read, so each failure above comes from its damage alone.
    EXPECT_TRUE(readAuctionsData(auctions));
    EXPECT_TRUE(readSellersData(sellers));
}

TEST(DragFormatsTest, SourceMarkerLayout) {
    const DragSourceMarker marker{4242, 7, {0x01020304, 9}};
    // 4242 is 0x1092, written as 92 10 00 00; the third member becomes a count of 2 at byte 8,
    // then its two values of four bytes each.
    const std::string data = encodeDragSource(marker);
    EXPECT_EQ(data, "\x92\x10\0\0\x07\0\0\0\x02\0\0\0\x04\x03\x02\x01\x09\0\0\0"s);
    EXPECT_EQ(decodeDragSource(data), marker);
    // A block rounded up by its allocator still reads; a block shorter than its count does not.
    EXPECT_EQ(decodeDragSource(data + "\0\0\0\0\0\0"s), marker);
    EXPECT_FALSE(decodeDragSource(data.substr(0, data.size() - 1)));
    // Eleven bytes end inside the count at byte 8.
    EXPECT_FALSE(decodeDragSource(data.substr(0, 11)));
    // A count of 0xFFFFFFFF asks for far more values than follow it.
    EXPECT_FALSE(decodeDragSource(withU32At(data, 8, 0xFFFFFFFF)));
    // An empty third member is written as a count of zero and reads back equal.
    EXPECT_EQ(decodeDragSource(encodeDragSource({1, 2, {}})), (DragSourceMarker{1, 2, {}}));
}

TEST(DragFormatsTest, DropEffectRules) {
    struct Case {
        DropSituation s;
        DropEffect expected;
    };
    const Case cases[] = {
        // A target that is, holds or lies in a source window never takes the drop.
        {{true, true, false, false, false}, DropEffect::None},
        {{true, false, false, false, true}, DropEffect::None},
        // An address or text is always copied.
        {{false, false, false, false, true}, DropEffect::Copy},
        {{false, false, true, true, true}, DropEffect::Copy},
        // Into the collection dragged from: a move where the target allows one, else nothing.
        {{false, true, true, false, false}, DropEffect::None},
        {{false, true, true, false, true}, DropEffect::None},
        {{false, true, true, true, false}, DropEffect::Move},
        // From elsewhere: Shift moves, otherwise a copy.
        {{false, true, false, false, false}, DropEffect::Copy},
        {{false, true, false, true, true}, DropEffect::Move},
    };
    // Each case gives the five flags of a DropSituation in order, with the effect expected for
    // them.
    for (const Case& c : cases) EXPECT_EQ(chooseDropEffect(c.s), c.expected);
}

TEST(DragFormatsTest, DroppedAuctionsMergeIntoADocument) {
    CVeltoDoc doc;
    // alice exists in the document before the merge, so the merged a1 is linked to her entry there
    // and not to a new one.
    doc.sellers().findOrCreate("alice");
    std::vector<std::unique_ptr<AucItem>> source;
    source.push_back(makeAuction("a1"));
    auto excluded = makeAuction("x9");
    excluded->Excluded = 1;
    source.push_back(std::move(excluded));
    // Written with an empty group name as its source group.
    const auto read = readAuctionsData(writeAuctionsData(pointers(source), ""));
    ASSERT_TRUE(read);
    Group* target = doc.addGroup("g");
    // After this, merged auctions land in target, except an excluded auction when the source group
    // name is empty.
    doc.swapTakeInGroup(target);
    doc.MergeAuctions(read->view(), read->sourceGroup);
    AucItem* a1 = doc.findAuction("a1");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->seller(), doc.sellers().find("alice"));
    EXPECT_EQ(a1->CurrentPrice, 1500);
    EXPECT_EQ(a1->group(), target);
    // The source list showed all groups: the excluded auction is not pulled into the target.
    AucItem* x9 = doc.findAuction("x9");
    ASSERT_NE(x9, nullptr);
    EXPECT_EQ(x9->Excluded, 1);
    EXPECT_NE(x9->group(), target);
}

}  // namespace
}  // namespace sorvikan::core
