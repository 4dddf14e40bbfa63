#include "core/address_drop.h"

#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/velto_doc.h"

namespace sorvikan::core {
namespace {

TEST(AddressDrop, AuctionSitePageAndRefusals) {
    CVeltoDoc doc;
    SiteConfig site;
    const std::string top = site.siteTopHost;

    auto added = addAuctionFromAddress(doc, site, "http://page3." + top + "/jp/auction/x12345?x=1");
    ASSERT_EQ(added.kind, AddressDropResult::Kind::Added);
    ASSERT_NE(added.item, nullptr);
    EXPECT_EQ(added.item->AuctionId, "x12345");
    EXPECT_EQ(doc.findAuction("x12345"), added.item);

    auto again = addAuctionFromAddress(doc, site, "http://page." + top + "/show?aID=x12345&y");
    EXPECT_EQ(again.item, added.item);
    EXPECT_EQ(doc.auctions().size(), 1u);

    const std::string listing = "http://search." + top + "/search?p=camera";
    auto wizard = addAuctionFromAddress(doc, site, listing);
    EXPECT_EQ(wizard.kind, AddressDropResult::Kind::OpenImportWizard);
    EXPECT_EQ(wizard.startAddress, listing);

    auto foreign = addAuctionFromAddress(doc, site, "http://page.example.com/jp/auction/x1");
    EXPECT_EQ(foreign.kind, AddressDropResult::Kind::Refused);
    EXPECT_EQ(cp932::toUtf8(foreign.message),
              "指定されたURLはYahoo! Auction ページとして認識できません。");

    auto junk = addAuctionFromAddress(doc, site, "not an address");
    EXPECT_EQ(junk.kind, AddressDropResult::Kind::Refused);
    EXPECT_EQ(cp932::toUtf8(junk.message), "指定されたURLは有効なアドレスではありません。");
    EXPECT_EQ(doc.auctions().size(), 1u);
}

}  // namespace
}  // namespace sorvikan::core
