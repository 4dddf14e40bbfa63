/*
 * Turns an auction item's fields and the current time into the short engine-text strings and
 * colours of the list's cells. The functions read their arguments and the text table through text,
 * textf and textPiece. Most return an empty string when a field has no value, such as a zero price
 * or an end time before 2000. The time texts share secondsBetween, which turns the difference of
 * two dates from days into seconds. The region lookup builds its sorted table once, on its first
 * call.
 */
#include "ui/list_cell_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/auc_item.h"
#include "core/group.h"
#include "core/person.h"
#include "core/text_table.h"

namespace sorvikan::ui {

using core::text;
using core::textf;
using core::textPiece;

namespace {

constexpr int kRegionCount = 48;

// An end time counts only when it converts to a calendar time in the year 2000 or later; invalid
// or earlier dates give blank end and time-left cells.
bool usableEnd(const core::OleDate& end) {
    if (!end.isValid()) return false;
    const auto tm = end.toTm();
    return tm && tm->tm_year + 1900 >= 2000;
}

std::string weekday(const std::tm& tm) {
    // tm_wday, 0 to 6, is the index of the piece taken from the weekday text.
    return std::string(textPiece(core::TextId::Weekdays, static_cast<std::size_t>(tm.tm_wday)));
}

}  // namespace

std::string thousands(std::int32_t value) {
    const bool negative = value < 0;
    // The value is widened before negating, so -2147483648 becomes 2147483648 instead of
    // overflowing.
    const long long magnitude = negative ? -static_cast<long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes before each digit whose remaining count, itself included, is a multiple of
        // three: for 1234567 (n 7) commas fall before i 1 and i 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string priceText(std::int32_t value) {
    return value == 0 ? std::string() : thousands(value);
}

long long secondsBetween(const core::OleDate& a, const core::OleDate& b) {
    // The date values count days, so the difference times 86400 is seconds: half a day, 0.5, gives
    // 43200.
    return std::llround((b.value() - a.value()) * 86400.0);
}

std::string endDateText(const core::OleDate& end, int style) {
    if (!usableEnd(end)) return {};
    const std::tm tm = *end.toTm();
    const std::string day = weekday(tm);
    // Styles 0 and 1 differ only in the format text; any other style gives an empty string.
    if (style == 0)
        return textf(core::TextId::EndTimeFormat, tm.tm_mon + 1, tm.tm_mday, day.c_str(),
                     tm.tm_hour, tm.tm_min);
    if (style == 1)
        return textf(core::TextId::ShortEndTimeFormat, tm.tm_mon + 1, tm.tm_mday, day.c_str(),
                     tm.tm_hour, tm.tm_min);
    return {};
}

std::string timeLeftText(const core::OleDate& end, const core::OleDate& now, int style) {
    if (!usableEnd(end)) return {};
    if (end < now) return std::string(text(core::TextId::EndedMark));
    const long long seconds = std::max(0LL, secondsBetween(now, end));
    // Seconds round up to whole minutes, so 1 second left shows as 1 minute; 90061 seconds become
    // 1502 minutes, split into d 1, h 1, m 2.
    const long long minutes = (seconds + 59) / 60;
    const int d = static_cast<int>(minutes / (24 * 60));
    const int h = static_cast<int>(minutes / 60 % 24);
    const int m = static_cast<int>(minutes % 60);
    if (style == 0) {
        // The largest non-zero unit picks the format, so days show with hours and minutes even
        // when those are zero.
        if (d > 0) return textf(core::TextId::LeftDaysHoursMinutes, d, h, m);
        if (h > 0) return textf(core::TextId::LeftHoursMinutes, h, m);
        return textf(core::TextId::LeftMinutes, m);
    }
    if (style == 1) {
        if (d > 0) return textf(core::TextId::LeftDaysClock, d, h, m);
        if (h > 0) return textf(core::TextId::LeftClock, h, m);
        return textf(core::TextId::LeftSeconds, m);
    }
    return {};
}

bool hasEnded(const core::AucItem& item, const core::OleDate& now) {
    return item.EndTime < now;
}

std::string ratingText(const core::AucItem& item) {
    // No seller key means an empty rating cell.
    if (item.SellerId.key().empty()) return {};
    if (item.SellerRating == core::AucItem::kNewSellerRating)
        return std::string(text(core::TextId::NewSeller));
    const core::Person* seller = item.seller();
    // The bad-rating count is shown only when both of the seller's counts are known; otherwise the
    // format for an unknown bad count shows the item's rating alone.
    if (seller && seller->GoodRatings != core::Person::kUnknownRatings &&
        seller->BadRatings != core::Person::kUnknownRatings)
        return textf(core::TextId::RatingFormat, static_cast<int>(item.SellerRating),
                     static_cast<int>(seller->BadRatings));
    return textf(core::TextId::UnknownBadRating, static_cast<int>(item.SellerRating));
}

std::string currentPriceText(const core::AucItem& item) {
    if (item.CurrentPrice == 0) return {};
    std::string price = thousands(item.CurrentPrice);
    return item.HasReserve ? std::string(text(core::TextId::ReserveMark)) + " " + price : price;
}

std::string buyNowText(const core::AucItem& item, bool markBefore) {
    if (item.BuyNowPrice == 0) return {};
    std::string price = thousands(item.BuyNowPrice);
    // The mark is added only when the buy-now price is not above the start price; a higher buy-now
    // price shows as the bare number.
    if (item.StartPrice < item.BuyNowPrice) return price;
    const std::string mark(text(core::TextId::BuyNowMark));
    return markBefore ? mark + " " + price : price + " " + mark;
}

std::string highestBidderText(const core::AucItem& item, const core::OleDate& now) {
    // An empty highest bidder shows the none word only once the auction has ended, by flag or by
    // time; while it runs, the cell stays blank.
    if (item.HighestBidder.empty() && (item.Ended || hasEnded(item, now)))
        return std::string(text(core::TextId::NoneWord));
    return item.HighestBidder;
}

std::string groupText(const core::AucItem& item) {
    return std::string(core::Group::displayName(item.GroupName.key()));
}

std::string labelText(const core::AucItem& item, std::string_view labelName) {
    (void)item;
    return std::string(labelName);
}

int regionNumber(std::string_view region) {
    // The names in CP932 byte order, with their numbers, built once.
    struct Entry {
        std::string_view name;
        int number;
    };
    // The names come from the RegionOrder text in their listed order, so each entry's number is
    // its position there; they are then sorted bytewise for the binary search below.
    static const std::array<Entry, kRegionCount> table = [] {
        std::array<Entry, kRegionCount> entries{};
        for (int i = 0; i < kRegionCount; ++i)
            entries[static_cast<std::size_t>(i)] = {
                textPiece(core::TextId::RegionOrder, static_cast<std::size_t>(i)), i};
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }();
    if (region.empty()) return 9999;
    // The entry that sorts last among those not after the region is the only one it can start
    // with: no region name is a prefix of another.
    auto it = std::upper_bound(table.begin(), table.end(), region,
                               [](std::string_view r, const Entry& e) { return r < e.name; });
    // No name is bytewise at or below the region, so none can be its start.
    if (it == table.begin()) return 9999;
    --it;
    // Only the name's length of the region is compared, so a region that goes on after the name
    // still matches.
    return region.substr(0, it->name.size()) == it->name ? it->number : 9999;
}

std::uint32_t urgencyColour(const core::OleDate& end, const core::OleDate& now) {
    if (!end.isValid() || end < now) return 0xC0C0C0;
    const long long hours = secondsBetween(now, end) / 3600;
    // In the last 24 hours the red grows as time runs out: 23 hours left gives 255 - 138 = 117,
    // and 0 hours gives 255, shifted into the red byte.
    if (hours <= 23) return static_cast<std::uint32_t>(255 - 6 * hours) << 16;
    // 24 to 47 hours left gives a dim red of 31; 48 hours or more gives black, and an invalid or
    // passed end gives grey.
    if (hours < 48) return 31u << 16;
    return 0;
}

bool hasPoorRating(const core::AucItem& item) {
    const core::Person* seller = item.seller();
    if (!seller) return false;
    // New sellers, whether marked on the item or on the person, are never flagged.
    if (item.SellerRating == core::AucItem::kNewSellerRating ||
        seller->TotalRatings == core::Person::kNewSeller)
        return false;
    if (seller->GoodRatings == core::Person::kUnknownRatings ||
        seller->BadRatings == core::Person::kUnknownRatings)
        return false;
    const long long total = static_cast<long long>(seller->GoodRatings) + seller->BadRatings;
    if (total <= 0) return false;
    // The bad share in hundredths of a percent, rounded half up: 1 bad of 99 gives (10000 + 49) /
    // 99 = 101, flagged; 1 of 101 gives (10000 + 50) / 101 = 99, not flagged.
    const long long ratio =
        (static_cast<long long>(seller->BadRatings) * 10000 + total / 2) / total;
    return ratio >= 100;
}

std::uint32_t lightened(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t c = (rgb >> shift) & 0xFF;
        // Each channel moves two thirds of the way towards 256: 0 becomes 170, 90 becomes 90 + 332
        // / 3 = 200, and 255 stays 255.
        out |= (c + (256 - c) * 2 / 3) << shift;
    }
    return out;
}

}  // namespace sorvikan::ui
