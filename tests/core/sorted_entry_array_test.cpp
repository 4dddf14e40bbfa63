#include "core/sorted_entry_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/person.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::core {
namespace {

std::vector<std::string> keysOf(const SortedEntryArray<Person>& array) {
    std::vector<std::string> keys;
    for (Person* p : array) keys.push_back(p->SellerId());
    return keys;
}

TEST(SortedEntryArray, KeepsCp932KeyOrder) {
    // The expected order: shorter first on a common prefix; single bytes (ASCII, then the
    // half-width kana 0xB1) before every double-byte character, although the lead byte 0x82 of
    // "あ" is below 0xB1 as a plain byte.
    std::vector<std::string> expected = {
        "",         "A",         "AB",         "B",         "a",         "z",
        sj("ｱ"_sj), sj("あ"_sj), sj("あA"_sj), sj("い"_sj), sj("漢"_sj),
    };
    std::vector<std::unique_ptr<Person>> owned;
    for (const auto& k : expected) owned.push_back(std::make_unique<Person>(k));
    std::vector<Person*> shuffled;
    for (auto& p : owned) shuffled.push_back(p.get());
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    SortedEntryArray<Person> array;
    for (Person* p : shuffled) EXPECT_TRUE(array.insert(p));
    EXPECT_EQ(keysOf(array), expected);
}

TEST(SortedEntryArray, SearchGivesFoundOrInsertionIndexAndRefusesEqualKeys) {
    Person b("b"), d("d"), otherD("d");
    SortedEntryArray<Person> array;
    ASSERT_TRUE(array.insert(&d));
    ASSERT_TRUE(array.insert(&b));
    EXPECT_FALSE(array.insert(&otherD));
    EXPECT_EQ(array.size(), 2u);

    struct Case {
        const char* key;
        std::size_t index;
        bool found;
    };
    for (Case c : {Case{"a", 0, false}, Case{"b", 0, true}, Case{"c", 1, false}, Case{"d", 1, true},
                   Case{"e", 2, false}}) {
        auto pos = array.search(c.key);
        EXPECT_EQ(pos.index, c.index) << c.key;
        EXPECT_EQ(pos.found, c.found) << c.key;
    }

    // Removal goes by identity: an equal key held by another record removes nothing.
    EXPECT_FALSE(array.remove(&otherD));
    EXPECT_TRUE(array.remove(&d));
    EXPECT_EQ(array.find("d"), nullptr);
}

}  // namespace
}  // namespace sorvikan::core
