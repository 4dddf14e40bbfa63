/*
 * Tests reading a seller's profile and rating pages and applying the result to a core::Person:
 * finding the link to the rating page, telling a page without ratings from one with counts,
 * reading the store flag and the good and bad counts, and storing them on a Person. Saved pages
 * come from loadPage; the count rows are built in place.
 */
#include "site/seller_rating_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/cp932_text.h"
#include "core/cp932_literal.h"
#include "core/person.h"
#include "site_test_support.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
using testing::loadPage;

using test::sj;

TEST(SellerRatingReader, RatingLinkOfTheProfile) {
    EXPECT_EQ(findRatingLink(loadPage("seller_profile.html")), "/jp/show/rating?userID=pc_shop");
    // An anchor with other text, or the rating label without an anchor, gives an empty link.
    EXPECT_EQ(findRatingLink(sj("<a href=\"x\">自己紹介</a>"_sj)), "");
    EXPECT_EQ(findRatingLink(sj("<b>評価</b>"_sj)), "");
}

TEST(SellerRatingReader, SavedRatingPages) {
    const std::string storeNew = loadPage("seller_rating_store_new.html");
    EXPECT_TRUE(isRatingPageWithoutRatings(storeNew));
    SellerRatingReading r = readSellerRatingPage(storeNew);
    EXPECT_EQ(r.IsStore, 1) << "a store is a store even while it is new";
    EXPECT_EQ(r.counts, SellerRatingReading::Counts::NewSeller);

    const std::string counts = loadPage("seller_rating_counts.html");
    EXPECT_TRUE(isRatingPageWithRatings(counts));
    EXPECT_FALSE(isRatingPageWithoutRatings(counts));
    r = readSellerRatingPage(counts);
    EXPECT_EQ(r.IsStore, 0);
    ASSERT_EQ(r.counts, SellerRatingReading::Counts::Read);
    EXPECT_EQ(r.Good, 1200);
    EXPECT_EQ(r.Bad, 20);
}

TEST(SellerRatingReader, CountRows) {
    // Each case appends one row after this header row.
    const std::string head = sj("<table><tr><th>非常に良い・良い</th></tr>"_sj);
    struct Case {
        std::string row;
        SellerRatingReading::Counts counts;
        std::int32_t good, bad;
    } cases[] = {
        {"<tr><td>7</td><td>-</td><td>1</td></tr>", SellerRatingReading::Counts::Read, 7, 1},
        {sj("<TR><td>7</td><td>詳細</td><td>-</td><td>0</td></TR>"_sj),
         SellerRatingReading::Counts::Read, 7, 0},
        {sj("<tr><td>7</td><td>詳細</td><td>1</td></tr>"_sj),
         SellerRatingReading::Counts::Unchanged, 0, 0},
        {"<tr><td>7</td><td>-</td></tr></table>", SellerRatingReading::Counts::Unchanged, 0, 0},
        {"", SellerRatingReading::Counts::Unchanged, 0, 0},
    };
    // A row is read only when a '-' cell is followed by another cell. The first cell is the good
    // count and the cell after '-' is the bad count, whatever the case of the tags. Without '-',
    // or without a cell after it, the counts stay Unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SellerRatingReading r = readSellerRatingPage(head + c.row);
        EXPECT_EQ(r.counts, c.counts);
        // Good and Bad are compared only when read, since Unchanged says nothing about them.
        if (c.counts == SellerRatingReading::Counts::Read) {
            EXPECT_EQ(r.Good, c.good);
            EXPECT_EQ(r.Bad, c.bad);
        }
    }
}

TEST(SellerRatingReader, AppliesToAPerson) {
    core::Person person("kimono_ya");
    // A default reading is Unchanged and leaves the total at kUnknownRatings.
    SellerRatingReading unchanged;
    applySellerRating(person, unchanged);
    EXPECT_EQ(person.TotalRatings, core::Person::kUnknownRatings);

    // Fields in order are IsStore, counts, Good and Bad; the total is their sum, 1220.
    SellerRatingReading read{1, SellerRatingReading::Counts::Read, 1200, 20};
    applySellerRating(person, read);
    EXPECT_EQ(person.IsStore, 1);
    EXPECT_EQ(person.GoodRatings, 1200);
    EXPECT_EQ(person.BadRatings, 20);
    EXPECT_EQ(person.TotalRatings, 1220);

    // Counts near the limit must not wrap into the values that mean "new" or "unknown".
    applySellerRating(person, {0, SellerRatingReading::Counts::Read, 2147483647, 5});
    // 2147483647 + 5 is held at 2147483646.
    EXPECT_EQ(person.TotalRatings, 2147483646);

    // A new seller sets all three counts to kNewSeller and takes IsStore from the reading, so the
    // earlier 1 becomes 0.
    applySellerRating(person, {0, SellerRatingReading::Counts::NewSeller, 0, 0});
    EXPECT_EQ(person.TotalRatings, core::Person::kNewSeller);
    EXPECT_EQ(person.GoodRatings, core::Person::kNewSeller);
    EXPECT_EQ(person.BadRatings, core::Person::kNewSeller);
    EXPECT_EQ(person.IsStore, 0);
}

}  // namespace
}  // namespace sorvikan::site
