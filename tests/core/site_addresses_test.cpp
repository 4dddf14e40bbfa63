#include "core/site_addresses.h"

#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace literals;
using AuctionKind = AuctionUrlOutcome::Kind;
using SellerKind = SellerUrlOutcome::Kind;

TEST(SplitAddress, SplitsAsHttpAddresses) {
    auto parts =
        splitAddress("HTTP://me:secret@Page.Auctions.sorvikan.test:8080/jp/auction/x1?a=1#top");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "http");
    EXPECT_EQ(parts->user, "me");
    EXPECT_EQ(parts->password, "secret");
    EXPECT_EQ(parts->host, "Page.Auctions.sorvikan.test");
    EXPECT_EQ(parts->port, 8080);
    EXPECT_EQ(parts->object, "/jp/auction/x1?a=1");

    parts = splitAddress("https://[::1]?q");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->host, "[::1]");
    EXPECT_EQ(parts->port, 443);
    EXPECT_EQ(parts->object, "/?q");

    for (std::string_view bad :
         {"", "page.auctions.sorvikan.test/jp/auction/x1", "://host/", "1http://host/",
          "http:///path", "http://user@/", "http://host:0/", "http://host:65536/",
          "http://host:8o/", "http://[::1/", "http://[::1]x/", "http://ho st/",
          "http://host/a\r\nb", "file:///C:/page.html"})
        EXPECT_FALSE(splitAddress(bad)) << bad;
}

TEST(RecognizeAuctionUrl, FindsTheIdOrSaysWhyNot) {
    struct Case {
        std::string_view address;
        AuctionKind kind;
        std::string_view id;
    };
    const Case cases[] = {
        {"http://page.auctions.sorvikan.test/jp/auction/x1", AuctionKind::Auction, "x1"},
        {"http://page12.auctions.sorvikan.test/jp/auction/x1", AuctionKind::Auction, "x1"},
        {"http://search.auctions.sorvikan.test/jp/auction/x1", AuctionKind::Auction, "x1"},
        {"http://PAGE.AUCTIONS.Sorvikan.TEST/JP/AUCTION/x1?foo", AuctionKind::Auction, "x1"},
        {"http://page.auctions.sorvikan.test:8080/jp/auction/x1&a=b?c", AuctionKind::Auction, "x1"},
        {"http://me:pw@page.auctions.sorvikan.test/jp/auction/x1", AuctionKind::Auction, "x1"},
        {"  http://page.auctions.sorvikan.test/jp/auction/x1#pic\r\n", AuctionKind::Auction, "x1"},
        {"http://page.auctions.sorvikan.test/jp/show/bid_hist?aID=x1&x=2", AuctionKind::Auction,
         "x1"},
        {"http://page.auctions.sorvikan.test/jp/show/bid_hist?x=1?aID=x2?y", AuctionKind::Auction,
         "x2"},
        // The query key is matched with its case, the path without.
        {"http://page.auctions.sorvikan.test/jp/show/bid_hist?aid=x1", AuctionKind::SitePage, ""},
        // The path form wins and is cut at "?", leaving a page of the site to import from.
        {"http://page.auctions.sorvikan.test/jp/auction/?aID=x1", AuctionKind::SitePage, ""},
        {"http://search.auctions.sorvikan.test/search?p=camera", AuctionKind::SitePage, ""},
        {"http://auctions.sorvikan.test/jp/auction/x1", AuctionKind::NotOnSite, ""},
        {"http://page.auctions.sorvikan.test.evil.test/jp/auction/x1", AuctionKind::NotOnSite, ""},
        {"http://localhost/jp/auction/x1", AuctionKind::NotOnSite, ""},
        {"page.auctions.sorvikan.test/jp/auction/x1", AuctionKind::NotAnAddress, ""},
        {"http://page.auctions.sorvikan.test:99999/jp/auction/x1", AuctionKind::NotAnAddress, ""},
        {"", AuctionKind::NotAnAddress, ""},
    };
    const SiteConfig site;
    for (const Case& c : cases) {
        auto outcome = recognizeAuctionUrl(site, c.address);
        EXPECT_EQ(outcome.kind, c.kind) << c.address;
        EXPECT_EQ(outcome.auctionId, c.id) << c.address;
    }
}

TEST(RecognizeAuctionUrl, HostWithoutDotIsComparedWhole) {
    SiteConfig site;
    site.siteTopHost = "localhost";
    EXPECT_EQ(recognizeAuctionUrl(site, "http://localhost/jp/auction/x1").auctionId, "x1");
    EXPECT_EQ(recognizeAuctionUrl(site, "http://page.localhost/jp/auction/x1").auctionId, "x1");
}

TEST(RecognizeSellerUrl, FindsTheIdOrSaysWhyNot) {
    struct Case {
        std::string address;
        SellerKind kind;
        std::string_view id;
    };
    const Case cases[] = {
        {"http://sellers.auctions.sorvikan.test/jp/user/abc", SellerKind::Seller, "abc"},
        {"http://sellers.auctions.sorvikan.test/jp/user/abc?userID=def", SellerKind::Seller, "abc"},
        {"http://sellers.auctions.sorvikan.test/jp/show/auctions?userID=abc&x=1",
         SellerKind::Seller, "abc"},
        {"http://rating.auctions.sorvikan.test/jp/show/rating?userID=abc;x", SellerKind::Seller,
         "abc"},
        {"http://www.sorvikan.test:8080/x?y=1&userID=abc?z", SellerKind::Seller, "abc"},
        {"http://rating.auctions.sorvikan.test/jp/show/rating?userid=abc",
         SellerKind::NotSellerPage, ""},
        {"http://sellers.auctions.sorvikan.test/jp/user/;abc", SellerKind::NotSellerPage, ""},
        {"http://sellers.auctions.sorvikan.test/jp/show/auctions", SellerKind::NotSellerPage, ""},
        {"http://SELLERS.AUCTIONS.SORVIKAN.TEST/jp/user/abc", SellerKind::NotSellerPage, ""},
        {"http://evil.test/jp/user/abc", SellerKind::NotSellerPage, ""},
        // The "u" of "userID=" here is the second byte of a double-byte character.
        {"http://sellers.auctions.sorvikan.test/x?q=" + std::string("ブserID=abc"_sj),
         SellerKind::NotSellerPage, ""},
        {"sellers.auctions.sorvikan.test/jp/user/abc", SellerKind::NotAnAddress, ""},
    };
    const SiteConfig site;
    for (const Case& c : cases) {
        auto outcome = recognizeSellerUrl(site, c.address);
        EXPECT_EQ(outcome.kind, c.kind) << c.address;
        EXPECT_EQ(outcome.sellerId, c.id) << c.address;
    }
}

TEST(Recognition, FailuresCarryTheirMessages) {
    auto utf8 = [](std::string_view s) { return cp932::toUtf8(s); };
    EXPECT_EQ(utf8(AuctionUrlOutcome{AuctionKind::NotAnAddress, {}}.message()),
              "指定されたURLは有効なアドレスではありません。");
    EXPECT_EQ(utf8(AuctionUrlOutcome{AuctionKind::NotOnSite, {}}.message()),
              "指定されたURLはYahoo! Auction ページとして認識できません。");
    EXPECT_TRUE((AuctionUrlOutcome{AuctionKind::SitePage, {}}.message().empty()));
    EXPECT_EQ(utf8(SellerUrlOutcome{SellerKind::NotAnAddress, {}}.message()),
              "指定されたURLは有効なアドレスではありません。");
    EXPECT_EQ(utf8(SellerUrlOutcome{SellerKind::NotSellerPage, {}}.message()),
              "指定されたURLは出品者ページのURLとして認識できません。");
    EXPECT_EQ(utf8(alreadyAddedMessage()), "既に追加済みです。");
}

TEST(Endpoints, BuildFromTheHostRoles) {
    SiteConfig site;
    site.siteTopHost = "top.example.test";
    const std::pair<std::string, std::string_view> cases[] = {
        {itemPageUrl(site, "x1", 0), "http://page.top.example.test/jp/auction/x1"},
        {itemPageUrl(site, "x1", 12), "http://page12.top.example.test/jp/auction/x1"},
        {bidHistoryUrl(site, "x1"), "http://page.top.example.test/jp/show/bid_hist?aID=x1"},
        {itemReviewsUrl(site, "x1"), "http://page.top.example.test/jp/show/reviews?aID=x1"},
        {violationReportBody("x1"), "aID=x1&rating=1005"},
        {loginUrl(site), "http://login.sorvikan.test/config/login"},
        {logoutUrl(site), "http://login.sorvikan.test/config/login?.lg=jp&.intl=jp&logout=1"},
        {myStatusUrl(site), "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {sellerListingUrl(site, "abc"),
         "http://sellers.auctions.sorvikan.test/jp/show/auctions?userID=abc"},
        {sellerPageUrl(site, "abc"), "http://sellers.auctions.sorvikan.test/jp/user/abc"},
        {sellerRatingUrl(site, "abc"),
         "http://rating.auctions.sorvikan.test/jp/show/rating?userID=abc"},
        {siteCheckUrl(site), "http://top.example.test/html/check.html"},
        {productHomeUrl(site), "http://product.sorvikan.test/"},
        {productCategoryUrl(site, "A&B", ""),
         "http://product.sorvikan.test/category/myadv.cgi?c1=A%26B"},
        {productCategoryUrl(site, "本"_sj, "x y"),
         "http://product.sorvikan.test/category/myadv.cgi?c2=x%20y&c1=%96%7B"},
        {itemLinkTail(site), ".top.example.test/jp/auction/"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(LearnServer, LearnsOnlyFromANumberedPageHost) {
    struct Case {
        std::string_view finalAddress;
        int server;  // 0: nothing learned
        std::string_view prefix;
    };
    const Case cases[] = {
        {"http://page12.auctions.sorvikan.test/jp/auction/x1", 12,
         "http://page12.auctions.sorvikan.test/jp/auction/"},
        {"http://page7x.auctions.sorvikan.test/jp/auction/x1", 7,
         "http://page7x.auctions.sorvikan.test/jp/auction/"},
        {"http://page3.auctions.sorvikan.test/jp/auction/x1?back=/a/b", 3,
         "http://page3.auctions.sorvikan.test/jp/auction/"},
        {"http://page.auctions.sorvikan.test/jp/auction/x1", 0, ""},
        {"http://page0.auctions.sorvikan.test/jp/auction/x1", 0, ""},
        {"http://page99999999999.auctions.sorvikan.test/jp/auction/x1", 0, ""},
        {"http://page5", 0, ""},
        {"http://login.sorvikan.test/config/login?.done=http://page5.auctions.sorvikan.test/jp/"
         "auction/x1",
         0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        auto learned = learnServer(c.finalAddress);
        EXPECT_EQ(learned ? learned->serverNumber : 0, c.server) << c.finalAddress;
        EXPECT_EQ(learned ? learned->pagePrefix : "", c.prefix) << c.finalAddress;
    }
}

TEST(AuctionLinks, AcceptOnlyItemPageLinksWithShortIds) {
    struct Case {
        std::string_view href;
        std::optional<AuctionLink> link;
    };
    const Case cases[] = {
        {"http://page.auctions.sorvikan.test/jp/auction/x1", AuctionLink{0, "x1"}},
        {"http://page12.auctions.sorvikan.test/jp/auction/x1?ref=list", AuctionLink{12, "x1"}},
        {"http://page.auctions.sorvikan.test/jp/auction/abcdefghij1234",
         AuctionLink{0, "abcdefghij1234"}},
        {"http://page.auctions.sorvikan.test/jp/auction/abcdefghij12345", std::nullopt},
        {"http://page.auctions.sorvikan.test/jp/auction/?x", std::nullopt},
        {"http://pagex.auctions.sorvikan.test/jp/auction/x1", std::nullopt},
        {"http://page99999999999.auctions.sorvikan.test/jp/auction/x1", std::nullopt},
        {"http://page.other.test/jp/auction/x1", std::nullopt},
        {"http://page.auctions.sorvikan.test/jp/show/bid_hist?aID=x1", std::nullopt},
        {"HTTP://PAGE.auctions.sorvikan.test/jp/auction/x1", std::nullopt},
    };
    const SiteConfig site;
    for (const Case& c : cases) EXPECT_EQ(auctionLinkFromHref(site, c.href), c.link) << c.href;

    const std::string_view page =
        "<a href=\"http://page3.auctions.sorvikan.test/jp/auction/a1\"><img></a>"
        "<A HREF=\"http://page.auctions.sorvikan.test/jp/auction/b2\">B</A>"
        "<a href=\"http://sellers.auctions.sorvikan.test/jp/user/s\">s</a>"
        "<a href=\"http://page.auctions.sorvikan.test/jp/auction/c3\">C</a><a href=\"http://page";
    const std::vector<AuctionLink> expected = {{3, "a1"}, {0, "c3"}};
    EXPECT_EQ(findAuctionLinks(site, page), expected);
}

}  // namespace
}  // namespace sorvikan::core
