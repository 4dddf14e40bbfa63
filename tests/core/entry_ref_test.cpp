#include "core/entry_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/auc_item.h"
#include "core/group_list.h"
#include "core/person_list.h"

namespace sorvikan::core {
namespace {

class EntryRefTest : public ::testing::Test {
protected:
    std::unique_ptr<AucItem> item(const std::string& id, const std::string& seller) {
        return std::make_unique<AucItem>(AucItemCreation{id, 0, "t", seller}, &sellers, &groups);
    }
    PersonList sellers;
    GroupList groups;
};

TEST_F(EntryRefTest, SetKeyJoinsAndLeavesTargets) {
    Person* alice = sellers.findOrCreate("alice");
    Person* bob = sellers.findOrCreate("bob");
    auto a = item("a1", "alice");
    EXPECT_EQ(a->SellerId.target(), alice);
    EXPECT_EQ(alice->referrers(), std::vector<AucItem*>{a.get()});

    EXPECT_TRUE(a->SellerId.setKey("bob"));
    EXPECT_FALSE(alice->hasReferrers());
    EXPECT_EQ(bob->referrerCount(), 1u);

    EXPECT_FALSE(a->SellerId.setKey("carol"));
    EXPECT_EQ(a->SellerId.key(), "carol");
    EXPECT_EQ(a->SellerId.target(), nullptr);
    EXPECT_FALSE(bob->hasReferrers());

    // Without fall-back the unknown key stays; with it, the item lands in the "" group.
    EXPECT_FALSE(a->GroupName.setKey("nowhere"));
    EXPECT_FALSE(a->GroupName.reResolve());
    EXPECT_EQ(a->GroupName.key(), "nowhere");
    EXPECT_TRUE(a->GroupName.reResolve(true));
    EXPECT_EQ(a->GroupName.key(), "");
    EXPECT_EQ(a->GroupName.target(), groups.mainGroup());
}

TEST_F(EntryRefTest, ReferrersAreKeptInAuctionIdOrder) {
    Person* alice = sellers.findOrCreate("alice");
    auto c = item("c", "alice"), a = item("a", "alice"), b = item("b", "alice");
    EXPECT_EQ(alice->referrers(), (std::vector<AucItem*>{a.get(), b.get(), c.get()}));
}

TEST_F(EntryRefTest, ReferrersStayInOrderThroughAnyMixOfJoiningAndLeaving) {
    // Joining and leaving are cheap and the order is restored when the referrers are read:
    // reads between changes, after runs of changes, after the last one leaves or the first
    // one in the middle, must all see the auctions of the entry in AuctionId order.
    Person* alice = sellers.findOrCreate("alice");
    sellers.findOrCreate("bob");
    std::vector<std::unique_ptr<AucItem>> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(item("a" + std::to_string(100 + (i * 17) % 40), "bob"));
    std::mt19937 random(16);
    for (int step = 0; step < 2000; ++step) {
        AucItem& moved = *items[random() % items.size()];
        moved.SellerId.setKey(random() % 2 ? "alice" : "bob");
        if (random() % 7 == 0 || step % 100 == 99) {
            std::vector<AucItem*> expected;
            for (const auto& it : items)
                if (it->SellerId.target() == alice) expected.push_back(it.get());
            std::sort(expected.begin(), expected.end(), [](const AucItem* a, const AucItem* b) {
                return a->AuctionId < b->AuctionId;
            });
            ASSERT_EQ(alice->referrerCount(), expected.size()) << "step " << step;
            ASSERT_EQ(alice->referrers(), expected) << "step " << step;
            if (!expected.empty()) {
                ASSERT_EQ(alice->referrer(0), expected.front());
                ASSERT_EQ(alice->referrer(expected.size() - 1), expected.back());
            }
        }
    }
    // Items dying in any order leave nothing behind.
    std::shuffle(items.begin(), items.end(), random);
    while (!items.empty()) {
        items.pop_back();
        std::size_t linked = 0;
        for (const auto& it : items) linked += it->SellerId.target() == alice ? 1 : 0;
        ASSERT_EQ(alice->referrerCount(), linked);
        ASSERT_EQ(alice->referrers().size(), linked);
    }
}

TEST_F(EntryRefTest, DestroyedEntryMovesReferrersToTheEmptyKey) {
    sellers.findOrCreate("alice");
    auto a = item("a1", "alice");
    ASSERT_TRUE(sellers.destroy("alice"));
    EXPECT_EQ(a->SellerId.key(), "");
    EXPECT_EQ(a->SellerId.target(), nullptr);

    // A group's auctions join the main group when it dies.
    Group* g = groups.add("g");
    ASSERT_TRUE(a->GroupName.setKey("g"));
    ASSERT_TRUE(groups.destroy("g"));
    (void)g;
    EXPECT_EQ(a->GroupName.key(), "");
    EXPECT_EQ(a->GroupName.target(), groups.mainGroup());
    EXPECT_EQ(groups.mainGroup()->referrerCount(), 1u);
}

TEST_F(EntryRefTest, ItemsWithTheSameIdAreTrackedApart) {
    // An item read from a file is registered before it is found to be a duplicate.
    Person* alice = sellers.findOrCreate("alice");
    auto first = item("x", "alice");
    auto duplicate = item("x", "alice");
    EXPECT_EQ(alice->referrerCount(), 2u);
    duplicate.reset();
    EXPECT_EQ(alice->referrers(), std::vector<AucItem*>{first.get()});
    sellers.destroy(alice);
    EXPECT_EQ(first->SellerId.target(), nullptr);
}

TEST_F(EntryRefTest, IdChangedAfterJoiningStillLeavesCleanly) {
    Person* alice = sellers.findOrCreate("alice");
    auto a = item("", "alice"), b = item("m", "alice");
    a->AuctionId = "z";  // a file reader fills the ID in after creation
    a.reset();
    EXPECT_EQ(alice->referrers(), std::vector<AucItem*>{b.get()});
}

TEST(EntryRefLifetime, CollectionsAndItemsDieInAnyOrder) {
    // Run under ASan: no reference may be left pointing at a dead entry.
    for (int order = 0; order < 2; ++order) {
        auto sellers = std::make_unique<PersonList>();
        auto groups = std::make_unique<GroupList>();
        sellers->findOrCreate("");
        sellers->findOrCreate("alice");
        groups->add("g");
        auto a = std::make_unique<AucItem>(AucItemCreation{"a", 0, "", "alice"}, sellers.get(),
                                           groups.get());
        a->GroupName.setKey("g");
        if (order == 0) {
            groups.reset();
            sellers.reset();
            EXPECT_EQ(a->SellerId.target(), nullptr);
            EXPECT_EQ(a->GroupName.target(), nullptr);
            a.reset();
        } else {
            sellers->destroy("alice");
            EXPECT_EQ(a->SellerId.target(), sellers->find(""));
            a.reset();
            EXPECT_FALSE(sellers->find("")->hasReferrers());
            EXPECT_FALSE(groups->find("g")->hasReferrers());
        }
    }
}

}  // namespace
}  // namespace sorvikan::core
