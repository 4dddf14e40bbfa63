// Every page reader on arbitrary bytes: a strange page must never crash or hang the reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/auc_item.h"
#include "core/html_entities.h"
#include "core/ole_date.h"
#include "core/site_config.h"
#include "net/euc_to_sjis.h"
#include "site/display_page.h"
#include "site/item_page_reader.h"
#include "site/listing_page_reader.h"
#include "site/seller_rating_reader.h"
#include "site/thumbnail_picker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvikan;
    static const core::OleDate now = core::OleDate::fromParts(2026, 12, 20, 12, 0, 0);
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // As the site's bytes arrive, and as they would read if they were already converted.
    for (const std::string& page : {net::EucToSjis(raw), raw}) {
        site::ItemPageReading reading = site::readItemPage(page, now);
        core::AucItem item(core::AucItemCreation("x1"), nullptr, nullptr);
        site::applyItemPage(item, reading, page, 3,
                            "http://page3.auctions.sorvikan.test/jp/auction/");
        site::chooseThumbnail(page, "sorvikan.test", false,
                              "http://page3.auctions.sorvikan.test/jp/auction/");
        site::findRatingLink(page);
        site::readSellerRatingPage(page);
        site::readListingPage(core::SiteConfig{}, page,
                              "http://search.auctions.sorvikan.test/jp/search?p=x");
        core::decodeEntities(page);
    }
    return 0;
}
