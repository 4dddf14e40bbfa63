/*
 * Formats a seller's stored rating counts and account state for display. The sentinel counts
 * kUnknownRatings and kNewSeller are handled as their own cases before any arithmetic is done on
 * the counts.
 */
#include "core/person.h"

#include <algorithm>
#include <cstdint>

#include "core/text_table.h"

namespace sorvikan::core {

Person::Person(std::string sellerId) : NamedEntry(std::move(sellerId)) {}

void Person::copyStoredFrom(const Person& other) {
    if (&other == this) return;
    TotalRatings = other.TotalRatings;
    GoodRatings = other.GoodRatings;
    BadRatings = other.BadRatings;
    IsStore = other.IsStore;
    AccountState = other.AccountState;
    PersonComment = other.PersonComment;
}

std::string Person::displayName() const {
    return IsStore ? "[S]" + SellerId() : SellerId();
}

std::string Person::ratingText() const {
    if (SellerId().empty()) return {};
    if (TotalRatings == kNewSeller) return std::string(text(TextId::NewSeller));
    if (GoodRatings == kUnknownRatings || BadRatings == kUnknownRatings)
        return std::string(text(TextId::UnknownRating));
    // Counts come from pages: their difference is not trusted to fit 32 bits.
    std::int64_t difference = std::int64_t{GoodRatings} - BadRatings;
    // Example: good 10 and bad 2 give a difference of 8, shown with 2 in brackets.
    difference = std::clamp<std::int64_t>(difference, INT32_MIN, INT32_MAX);
    return textf(TextId::RatingFormat, static_cast<int>(difference), static_cast<int>(BadRatings));
}

std::int32_t Person::badShare() const {
    if (TotalRatings == kNewSeller || GoodRatings == kUnknownRatings ||
        BadRatings == kUnknownRatings)
        return -1;
    // 64-bit: bad × 10000 overflows 32 bits from 214,749 bad ratings on.
    std::int64_t good = GoodRatings, bad = BadRatings;
    std::int64_t n = good + bad;
    // No ratings at all is a share of 0; a sum that is not positive can only come from negative
    // counts and is reported as unknown.
    if (good == 0 && bad == 0) return 0;
    if (n <= 0) return -1;
    // Rounded to the nearest unit: good 2 and bad 1 give n 3 and (10000 + 1) / 3 = 3333, which is
    // 33.33%.
    return static_cast<std::int32_t>((bad * 10000 + n / 2) / n);
}

std::string_view Person::accountStateText() const {
    const auto index = static_cast<std::int16_t>(AccountState);
    // A negative stored value has no text; other values are looked up by index among the
    // account-state pieces.
    if (index < 0) return {};
    return textPiece(TextId::AccountStates, static_cast<std::size_t>(index));
}

}  // namespace sorvikan::core
