/*
 * Exercises how addresses and pasted text become auctions in a CVeltoDoc under the default
 * SiteConfig. An item page adds its auction once, and a search page asks for the import wizard.
 * Foreign hosts and non-addresses are refused with a CP932 message. readPastedText splits text
 * into auction ids, site pages and refused tokens; addAuctionsFromText adds the ids and reports
 * which were already listed.
 */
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

    // A numbered page host and a trailing query still yield the id that follows /jp/auction/.
    auto added = addAuctionFromAddress(doc, site, "http://page3." + top + "/jp/auction/x12345?x=1");
    ASSERT_EQ(added.kind, AddressDropResult::Kind::Added);
    ASSERT_NE(added.item, nullptr);
    EXPECT_EQ(added.item->AuctionId, "x12345");
    EXPECT_EQ(doc.findAuction("x12345"), added.item);

    // The aID query form of the same auction returns the existing item rather than adding a
    // second.
    auto again = addAuctionFromAddress(doc, site, "http://page." + top + "/show?aID=x12345&y");
    EXPECT_EQ(again.item, added.item);
    EXPECT_EQ(doc.auctions().size(), 1u);

    const std::string listing = "http://search." + top + "/search?p=camera";
    // A site page that names no auction is not refused: the result carries the address to start
    // the wizard from.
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
    // Neither refusal added anything.
    EXPECT_EQ(doc.auctions().size(), 1u);
}

TEST(AddressPaste, IdsAndAddressesAmongWhiteSpace) {
    SiteConfig site;
    const std::string top = site.siteTopHost;
    struct Case {
        std::string text;
        std::vector<std::string> ids;
        std::vector<std::string> pages;
        std::vector<std::string> refused;
    };
    const std::string listing = "http://search." + top + "/search?p=camera";
    // The ideographic space (0x81 0x40) as typed with a Japanese input method cuts; a 0x40
    // second byte of another character (ァ is 0x83 0x40) does not.
    const std::string wide = cp932::fromUtf8("\u3000");
    const std::string hidden = cp932::fromUtf8("ソァ");
    // The cases show spaces, line breaks, tabs and the wide space all separating tokens, a
    // repeated id kept once, and tokens such as x12 or 12345 that are not ids listed as refused in
    // their order.
    const Case cases[] = {
        {"x123456789", {"x123456789"}, {}, {}},
        {"  1234567890\r\n", {"1234567890"}, {}, {}},
        {"http://page." + top + "/jp/auction/b10000001\nx123456789\tx123456789",
         {"b10000001", "x123456789"},
         {},
         {}},
        {"s1000000001" + wide + "s1000007920", {"s1000000001", "s1000007920"}, {}, {}},
        {listing + " x123456", {"x123456"}, {listing}, {}},
        {"hello x12 abcd1234567 12345 x123456789",
         {"x123456789"},
         {},
         {"hello", "x12", "abcd1234567", "12345"}},
        {hidden + "1234567", {}, {}, {hidden + "1234567"}},
        {"http://page.example.com/jp/auction/x1234567",
         {},
         {},
         {"http://page.example.com/jp/auction/x1234567"}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const PastedText pasted = readPastedText(site, c.text);
        EXPECT_EQ(pasted.auctionIds, c.ids) << c.text;
        EXPECT_EQ(pasted.sitePages, c.pages) << c.text;
        EXPECT_EQ(pasted.refused, c.refused) << c.text;
    }
}

TEST(AddressPaste, AddsEachAuctionOnceAndTellsWhatWasListed) {
    CVeltoDoc doc;
    SiteConfig site;
    ASSERT_NE(doc.AddAuction("x100000001"), nullptr);
    // x100000001 is already in the document, so it lands in alreadyListed, leaving two added; ?!
    // is the one refused token.
    const PasteResult many = addAuctionsFromText(doc, site, "x100000001 x100000002\nx100000003 ?!");
    ASSERT_EQ(many.added.size(), 2u);
    EXPECT_EQ(many.added[0]->AuctionId, "x100000002");
    ASSERT_EQ(many.alreadyListed.size(), 1u);
    EXPECT_EQ(many.alreadyListed[0]->AuctionId, "x100000001");
    EXPECT_EQ(many.refused, std::vector<std::string>{"?!"});
    EXPECT_EQ(doc.auctions().size(), 3u);

    const PasteResult one = addAuctionsFromText(doc, site, "x100000004");
    ASSERT_EQ(one.added.size(), 1u);
    EXPECT_EQ(doc.findAuction("x100000004"), one.added[0]);

    const PasteResult junk = addAuctionsFromText(doc, site, "nothing to add here");
    EXPECT_TRUE(junk.added.empty());
    // Each of the four words is refused and the document keeps its four auctions.
    EXPECT_EQ(junk.refused.size(), 4u);
    EXPECT_EQ(doc.auctions().size(), 4u);
}

}  // namespace
}  // namespace sorvikan::core
