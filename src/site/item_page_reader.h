#pragma once

// Reads an auction page (code page 932, as the HTTP layer converted it) into the fields of its
// AucItem. Reading is a pure function of the page and the present date, so a worker can run it
// and a saved page can be read again to see why a field came out as it did; copying the result
// into the item is a separate step for the owner thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ole_date.h"
#include "site/display_page.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::site {

struct ItemPageReading {
    enum class Kind {
        Auction,  // the fields below were read
        Deleted,  // the site says the auction is gone
        NoData,   // not an auction page (a busy or error page)
    };
    Kind kind = Kind::NoData;

    std::int16_t IsStore = 0;
    std::uint32_t PaymentMethods = 0;
    std::string Category1;
    std::string Category2;
    // None when the title could not be found: the item keeps the one it has.
    std::optional<std::string> Title;
    std::string SellerId;
    std::int32_t SellerRating = 0;
    std::int32_t CurrentPrice = 0;
    std::string HighestBidder;
    std::int16_t Ended = 0;
    std::int32_t BuyNowPrice = 0;
    std::int32_t Quantity = 0;
    std::int32_t BidCount = 0;
    std::int32_t StartPrice = 0;
    std::string Region;
    core::OleDate EndTime = kNoEndTime;
    std::int16_t NoExtension = 0;
    std::int16_t HasReserve = 0;
    std::string Description;

    // 1900-01-01 00:00:00, what an item shows when its page gave no end time.
    static constexpr core::OleDate kNoEndTime{2.0};
};

// `now` (local time) places the end date, which the site gives without a year, in its year.
ItemPageReading readItemPage(std::string_view page, core::OleDate now);

// Everything a successful fetch changes on the item: the status pair, the fields read (only for
// an auction page), the page address learned by the fetch (0 and empty change nothing), the
// display page, and a shown bid error, which a good refresh clears. An excluded item keeps its
// exclusion page.
// A draft of the display page made beside the reading (draftDisplayPage) is finished and taken
// instead of rewriting the page here.
void applyItemPage(core::AucItem& item, const ItemPageReading& reading, std::string_view page,
                   std::int32_t serverNumber, std::string_view pagePrefix,
                   DisplayPageDraft* draft = nullptr);

}  // namespace sorvikan::site
