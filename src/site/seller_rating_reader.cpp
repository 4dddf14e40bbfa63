/*
 * Reads a seller's pages in code page 932. findRatingLink takes the rating page address from the
 * profile page, the two tests tell apart the rating page's two wordings, readSellerRatingPage
 * turns that page into a SellerRatingReading, and applySellerRating copies the reading into a
 * Person. The readers touch only the text they are given, so the Person is changed in one place
 * only.
 */
#include "site/seller_rating_reader.h"

#include <algorithm>
#include <limits>

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "core/person.h"
#include "site/page_cursor.h"
#include "site/page_text.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

}  // namespace

std::string findRatingLink(std::string_view profilePage) {
    PageCursor cursor(profilePage, true);
    std::string link;
    // Without the marker the link stays empty.
    if (!cursor.Find(">評価"_sj, true)) return link;
    // The link is the anchor around the word; without one before it, the next one.
    cursor.FindBack("<A HREF=\"");
    cursor.Between("<A HREF=\"", "\"", link);
    // Entities in the attribute, such as &amp;, are decoded so the address can be fetched as
    // written.
    return core::decodeEntities(link);
}

bool isRatingPageWithoutRatings(std::string_view ratingPage) {
    return FindExact(ratingPage, "評価はまだありません"_sj, 0) >= 0;
}

bool isRatingPageWithRatings(std::string_view ratingPage) {
    return FindExact(ratingPage, "今までの総合評価"_sj, 0) >= 0;
}

SellerRatingReading readSellerRatingPage(std::string_view ratingPage) {
    SellerRatingReading r;
    PageCursor cursor(ratingPage, true);
    // The store flag is set before the new-seller check, so a new seller's reading still carries
    // it.
    r.IsStore = cursor.Find("\"ストア内商品検索\""_sj, true) ? 1 : 0;
    if (cursor.Find(">評価（新規）<"_sj) || cursor.Find("評価はまだありません"_sj)) {
        r.counts = SellerRatingReading::Counts::NewSeller;
        return r;
    }

    std::string good, bad, run;
    // The text runs are expected in this order: the good count, an optional details link, a dash,
    // then the bad count. Any other layout leaves bad empty, and the reading returns as Unchanged.
    if (!cursor.Find(">非常に良い・良い<"_sj, true) || !cursor.FindText("<TR>", good)) return r;
    if (cursor.NextText(run) && run == "詳細"_sj && !cursor.NextText(run)) return r;
    if (run == "-" && !cursor.NextText(bad)) return r;
    if (good.empty() || bad.empty()) return r;

    r.counts = SellerRatingReading::Counts::Read;
    r.Good = ParseCount(good);
    r.Bad = ParseCount(bad);
    return r;
}

void applySellerRating(core::Person& person, const SellerRatingReading& r) {
    // This is copied for every kind of reading, Unchanged included; only the counts depend on the
    // kind.
    person.IsStore = r.IsStore;
    switch (r.counts) {
        case SellerRatingReading::Counts::NewSeller:
            person.TotalRatings = person.GoodRatings = person.BadRatings = core::Person::kNewSeller;
            break;
        case SellerRatingReading::Counts::Read: {
            person.GoodRatings = r.Good;
            person.BadRatings = r.Bad;
            // A page with absurd counts must not wrap the total into a negative number or into
            // the values that stand for a new seller or an unknown count.
            const std::int64_t total = std::int64_t{r.Good} + r.Bad;
            // For example, Good 2,000,000,000 and Bad 500,000,000 give 2,500,000,000, which is
            // clamped to 2,147,483,646.
            person.TotalRatings = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min() + 1,
                                         std::numeric_limits<std::int32_t>::max() - 1));
            break;
        }
        case SellerRatingReading::Counts::Unchanged:
            break;
    }
}

}  // namespace sorvikan::site
