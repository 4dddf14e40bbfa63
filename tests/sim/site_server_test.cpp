/*
 * Checks how SiteServer sorts a request's Host value into a HostRole under a default SiteConfig,
 * and which server number roleOf writes back through its pointer. The cases show that letter case
 * and a port are ignored, that a digit suffix on the item-page host becomes the number, that a
 * non-digit suffix gives Unknown, and that hosts outside the configured names are Unknown.
 */
#include "sim/site_server.h"

#include <gtest/gtest.h>

#include "sim/page_families.h"
#include "sim_test_support.h"

namespace sorvikan::sim {
namespace {

TEST(SiteServerTest, HostRolesFollowTheSiteSettings) {
    core::SiteConfig site;
    SiteServer server(site);
    // Starting at -1 lets the first case, which expects 0, prove that roleOf writes the number.
    int n = -1;
    struct Case {
        std::string host;
        HostRole role;
        int serverNumber;
    };
    const Case cases[] = {
        {"page.auctions.sorvikan.test", HostRole::ItemPage, 0},
        {"PAGE12.auctions.sorvikan.test:8080", HostRole::ItemPage, 12},
        {"pagex.auctions.sorvikan.test", HostRole::Unknown, 0},
        {"login.sorvikan.test", HostRole::Login, 0},
        {"my.auctions.sorvikan.test", HostRole::MyStatus, 0},
        {"sellers.auctions.sorvikan.test", HostRole::SellerList, 0},
        {"rating.auctions.sorvikan.test", HostRole::Rating, 0},
        {"www.sorvikan.test", HostRole::Portal, 0},
        {"time.sorvikan.test", HostRole::TimePage, 0},
        {"product.sorvikan.test", HostRole::Product, 0},
        {"auctions.sorvikan.test", HostRole::SiteTop, 0},
        {"img.auctions.sorvikan.test", HostRole::Picture, 0},
        {"pics.outside-gallery.test", HostRole::OutsidePicture, 0},
        {"example.com", HostRole::Unknown, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server.roleOf(c.host, &n), c.role) << c.host;
        EXPECT_EQ(n, c.serverNumber) << c.host;
    }
}

}  // namespace
}  // namespace sorvikan::sim
