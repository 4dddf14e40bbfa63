#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "list_test_support.h"

namespace sorvikan::sim::testing::lists {
namespace {

constexpr std::int32_t kNewSeller = INT32_MIN;
constexpr std::int32_t kUnknown = INT32_MAX;

struct SellerReading {
    bool ratingLink = false;
    bool ratingPageAccepted = false;
    bool isStore = false;
    std::int32_t good = kUnknown, bad = kUnknown;
};

// The seller job and its reading: the profile's link to the rating page, the rating page's
// check, then the store flag, the new-seller markers and the row of counts.
SellerReading readSeller(ProgramSide& program, const std::string& id) {
    SellerReading out;
    auto profile = program.get(core::sellerPageUrl(program.config(), id));
    if (!profile) return out;
    site::PageCursor cursor(*profile, true);
    std::string link;
    if (cursor.Find(">評価"_sj, true) && cursor.FindBack("<A HREF=\""))
        cursor.Between("<A HREF=\"", "\"", link);
    out.ratingLink = !link.empty();
    if (link.empty()) return out;
    auto rating = program.get(link);
    if (!rating || (!contains(*rating, "評価はまだありません"_sj) &&
                    !contains(*rating, "今までの総合評価"_sj)))
        return out;
    out.ratingPageAccepted = true;
    site::PageCursor page(*rating, true);
    out.isStore = page.Find("\"ストア内商品検索\""_sj, true);
    if (page.Find(">評価（新規）<"_sj) || page.Find("評価はまだありません"_sj)) {
        out.good = out.bad = kNewSeller;
        return out;
    }
    std::string good, bad, run;
    if (page.Find(">非常に良い・良い<"_sj, true) && page.FindText("<TR>", good) &&
        page.NextText(run)) {
        if (run == "詳細"_sj) page.NextText(run);
        if (run == "-") page.NextText(bad);
    }
    if (!good.empty() && !bad.empty()) {
        out.good = site::ParseCount(good);
        out.bad = site::ParseCount(bad);
    }
    return out;
}

using SellerPagesTest = ListSiteTest;

TEST_F(SellerPagesTest, ProfileAndRatingPagesGiveWhatTheSellerJobReads) {
    struct Case {
        const char* id;
        bool ratingLink;
        bool accepted;
        bool store;
        std::int32_t good, bad;
    };
    const Case cases[] = {
        {"shop1", true, true, true, 120, 3},  // store with "詳細" after both counts
        {"alice", true, true, false, 5, 0},   // no bad ratings: no "詳細" after them
        {"zero", true, true, false, 0, 2},    // no good ratings: "-" follows the count
        {"newbie", true, true, false, kNewSeller, kNewSeller},
        {"newstore", true, true, true, kNewSeller, kNewSeller},
        {"banned", false, false, false, kUnknown, kUnknown},  // suspended: no rating link
        {"nobody", false, false, false, kUnknown, kUnknown},  // unknown id: no page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SellerReading read = readSeller(program, c.id);
        EXPECT_EQ(read.ratingLink, c.ratingLink);
        EXPECT_EQ(read.ratingPageAccepted, c.accepted);
        EXPECT_EQ(read.isStore, c.store);
        EXPECT_EQ(read.good, c.good);
        EXPECT_EQ(read.bad, c.bad);
    }
}

TEST_F(SellerPagesTest, SuspendedAndUnknownSellersHaveNoRatingPage) {
    struct Case {
        const char* id;
        int status;
    };
    for (const Case& c : {Case{"banned", 200}, Case{"nobody", 404}}) {
        SCOPED_TRACE(c.id);
        auto result = site.get(config().ratingHost, std::string("/jp/show/rating?userID=") + c.id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const std::string page = account::eucToUtf8(result->body);
        EXPECT_FALSE(contains(page, "今までの総合評価"));
        EXPECT_FALSE(contains(page, "評価はまだありません"));
    }
}

}  // namespace
}  // namespace sorvikan::sim::testing::lists
