#pragma once

// One auction's item page as the site writes it (UTF-8; sent as EUC-JP).

#include <string>

#include "core/site_config.h"
#include "sim/site_state.h"

namespace sorvikan::sim {

struct ItemPageInput {
    const Auction* auction = nullptr;
    const Seller* seller = nullptr;  // nullptr when the catalogue does not know the seller
    const core::SiteConfig* site = nullptr;
    std::string host;         // the item host that serves the page
    std::string pictureHost;  // where the pictures named by a path live
    WallMicros now = 0;
    std::string challenge;  // the bid form's challenge; unused once the auction has ended
    std::string formScheme = "http://";  // of the bid form's address
};

std::string itemPageHtml(const ItemPageInput& input);

// The page for an auction that was removed or never existed.
std::string deletedItemPage(const core::SiteConfig& site);

}  // namespace sorvikan::sim
