#pragma once

// The seller's pages: the profile page names the rating page, and the rating page gives the
// store flag and the good and bad rating counts. Pure functions over code page 932 text, so a
// saved page can be read again; copying into a Person is a separate step for the owner thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvikan::core {
class Person;
}

namespace sorvikan::site {

// The address the profile page's rating link points at, as written on the page; empty when
// there is none.
std::string findRatingLink(std::string_view profilePage);

// Which of its two wordings a rating page carries; a page with neither is no rating page.
bool isRatingPageWithoutRatings(std::string_view ratingPage);
bool isRatingPageWithRatings(std::string_view ratingPage);

struct SellerRatingReading {
    enum class Counts {
        NewSeller,  // no ratings yet: every count becomes core::Person::kNewSeller
        Read,       // Good and Bad were read
        Unchanged,  // the counts could not be read; the Person keeps what it has
    };
    std::int16_t IsStore = 0;
    Counts counts = Counts::Unchanged;
    std::int32_t Good = 0;
    std::int32_t Bad = 0;
};

SellerRatingReading readSellerRatingPage(std::string_view ratingPage);

// The store flag and the counts; the total is good plus bad.
void applySellerRating(core::Person& person, const SellerRatingReading& reading);

}  // namespace sorvikan::site
