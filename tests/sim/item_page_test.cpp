/*
 * Checks the simulated item page, picture and image hosts against the readers the program uses.
 * baseAuction and dataWith build a one-auction site with a configurable seller. fetchItem gets the
 * page through EngineClient and also records the final address reached after any hand-over. The
 * table-driven test changes one field at a time and reads the page back with readItemPage. Other
 * tests cover end times, deleted and unknown ids, the hand-over between page servers, the EUC-JP
 * encoding, the bid form and watch link, and real JPEG decoding of pictures through jpegSize.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <functional>

#include "../support/cp932_text.h"
#include "core/site_addresses.h"
#include "item_reading.h"
#include "net/euc_to_sjis.h"
#include "sim/demo_catalogue.h"
#include "sim/site_page.h"
#include "sim/site_paths.h"
#include "sim_test_support.h"

namespace sorvikan::sim {
namespace {

using testing::EngineClient;
using testing::ItemReading;
using testing::RunningSite;

constexpr WallMicros kMinute = 60 * kMicrosPerSecond;
const std::string kItemHost = "page.auctions.sorvikan.test";

using test::sj;
using namespace core::literals;

// Running auction that ends two hours after now. The title holds & and < so the page's HTML
// escaping shows up in the title the reader gets.
Auction baseAuction(WallMicros now) {
    Auction a;
    a.id = "t1";
    a.title = "テスト商品 A&B <限定>";
    a.category1 = "本、雑誌";
    a.category2 = "文学、小説";
    a.sellerId = "seller_a";
    a.startPrice = 1000;
    a.currentPrice = 12000;
    a.bidCount = 3;
    a.highestBidder = "bidder_x";
    a.quantity = 2;
    a.region = "東京都";
    a.endTime = now + 120 * kMinute;
    a.paymentMethods = kPayEBank | kPayMufg;
    a.description = {"一行目", "二行目"};
    a.pictures = {"/i/t1_1_300x225.jpg"};
    return a;
}

SiteData dataWith(const Auction& auction, const Seller& seller) {
    SiteData data;
    data.auctions[auction.id] = auction;
    data.sellers[seller.id] = seller;
    return data;
}

struct Fetched {
    bool ok = false;
    std::string text;
    std::string error;
    std::string finalAddress;
};

// finalAddress is the address the client ended at, which differs from the requested one when the
// plain host hands the request over.
Fetched fetchItem(RunningSite& site, const std::string& id, const std::string& host = kItemHost) {
    EngineClient client(site);
    Fetched f;
    f.ok = client.getText(host, std::string(kItemPagePath) + id, f.text, f.error);
    f.finalAddress = client.client().finalAddress();
    return f;
}

// Each case changes the base auction or seller through setup, then check reads the page back.
// Cases not listed keep the base values.
TEST(ItemPageTest, ReaderFindsEveryFieldInItsOrder) {
    struct Case {
        const char* name;
        std::function<void(Auction&, Seller&)> setup;
        std::function<void(const ItemReading&)> check;
    };
    const Case cases[] = {
        {"running auction", [](Auction&, Seller&) {},
         [](const ItemReading& r) {
             EXPECT_EQ(r.category1, sj("本、雑誌"_sj));
             EXPECT_EQ(r.category2, sj("文学、小説"_sj));
             // The reader returns the title still escaped, as it appears in the HTML, converted to
             // CP932.
             EXPECT_EQ(r.title, sj("テスト商品 A&amp;B &lt;限定&gt;"_sj));
             EXPECT_EQ(r.sellerId, "seller_a");
             EXPECT_EQ(r.sellerRating, 12345u);
             EXPECT_EQ(r.currentPrice, 12000);
             EXPECT_EQ(r.highestBidder, "bidder_x");
             EXPECT_FALSE(r.ended);
             EXPECT_EQ(r.buyNowPrice, 0);
             EXPECT_EQ(r.quantity, 2);
             EXPECT_EQ(r.bidCount, 3);
             EXPECT_EQ(r.startPrice, 1000);
             EXPECT_EQ(r.region, sj("東京都"_sj));
             EXPECT_FALSE(r.noExtension);
             EXPECT_FALSE(r.hasReserve);
             EXPECT_FALSE(r.isStore);
             // The two payment methods set in baseAuction read back as the bits 2 and 16.
             EXPECT_EQ(r.payment, 2u | 16u);
             EXPECT_EQ(r.description, sj("一行目 二行目"_sj));
             EXPECT_EQ(r.pictureUrl, "http://img.auctions.sorvikan.test/i/t1_1_300x225.jpg");
         }},
        {"nobody has bid",
         [](Auction& a, Seller&) {
             a.bidCount = 0;
             a.highestBidder.clear();
         },
         [](const ItemReading& r) {
             EXPECT_EQ(r.highestBidder, "");
             EXPECT_FALSE(r.ended);
         }},
        {"ended with a winner", [](Auction& a, Seller&) { a.endTime -= 200 * kMinute; },
         [](const ItemReading& r) {
             EXPECT_TRUE(r.ended);
             EXPECT_EQ(r.highestBidder, "bidder_x");
             EXPECT_EQ(r.startPrice, 1000);
         }},
        {"ended below the reserve: Japanese text instead of a winner",
         [](Auction& a, Seller&) {
             a.endTime -= 200 * kMinute;
             // 50000 is above the current price of 12000, so the reserve is not met and no winner
             // is shown.
             a.reservePrice = 50000;
         },
         [](const ItemReading& r) {
             EXPECT_TRUE(r.ended);
             EXPECT_EQ(r.highestBidder, "");
             EXPECT_EQ(r.quantity, 2);
             EXPECT_EQ(r.startPrice, 1000);
             EXPECT_EQ(r.region, sj("東京都"_sj));
             EXPECT_TRUE(r.hasReserve);
         }},
        {"closed early by buy-now",
         [](Auction& a, Seller&) {
             a.closedEarly = true;
             a.buyNowPrice = 12000;
         },
         [](const ItemReading& r) {
             EXPECT_TRUE(r.ended);
             EXPECT_EQ(r.highestBidder, "bidder_x");
             EXPECT_EQ(r.buyNowPrice, 12000);
         }},
        {"reserve not yet met", [](Auction& a, Seller&) { a.reservePrice = 20000; },
         [](const ItemReading& r) { EXPECT_TRUE(r.hasReserve); }},
        {"reserve met", [](Auction& a, Seller&) { a.reservePrice = 5000; },
         [](const ItemReading& r) { EXPECT_FALSE(r.hasReserve); }},
        {"buy-now price", [](Auction& a, Seller&) { a.buyNowPrice = 1234567; },
         [](const ItemReading& r) {
             EXPECT_EQ(r.buyNowPrice, 1234567);
             EXPECT_EQ(r.quantity, 2);
         }},
        {"private region", [](Auction& a, Seller&) { a.region.clear(); },
         [](const ItemReading& r) {
             EXPECT_NE(r.region.find(sj("公開されていません"_sj)), std::string::npos);
         }},
        {"new seller", [](Auction&, Seller& s) { s.isNew = true; },
         [](const ItemReading& r) {
             EXPECT_EQ(r.sellerRating, 0x80000000u);
             EXPECT_EQ(r.currentPrice, 12000);
         }},
        {"store with a rating in the millions",
         [](Auction&, Seller& s) {
             s.isStore = true;
             s.rating = 1234567;
         },
         [](const ItemReading& r) {
             EXPECT_TRUE(r.isStore);
             EXPECT_EQ(r.sellerRating, 1234567u);
         }},
        {"no automatic extension", [](Auction& a, Seller&) { a.autoExtension = false; },
         [](const ItemReading& r) { EXPECT_TRUE(r.noExtension); }},
        {"every payment",
         [](Auction& a, Seller&) {
             a.paymentMethods = kPayEBank | kPayJapanNet | kPayMizuho | kPayMufg;
         },
         [](const ItemReading& r) { EXPECT_EQ(r.payment, 30u); }},
        {"description after the contact board",
         [](Auction& a, Seller&) { a.descriptionAnchor = DescriptionAnchor::ContactBoard; },
         [](const ItemReading& r) { EXPECT_EQ(r.description, sj("一行目 二行目"_sj)); }},
        {"description after the questions link",
         [](Auction& a, Seller&) { a.descriptionAnchor = DescriptionAnchor::SellerQuestions; },
         [](const ItemReading& r) { EXPECT_EQ(r.description, sj("一行目 二行目"_sj)); }},
        {"one category", [](Auction& a, Seller&) { a.category2.clear(); },
         [](const ItemReading& r) {
             EXPECT_EQ(r.category1, sj("本、雑誌"_sj));
             EXPECT_EQ(r.category2, "");
         }},
        {"no picture: only the spacer follows the questions link",
         [](Auction& a, Seller&) { a.pictures.clear(); },
         [](const ItemReading& r) {
             EXPECT_TRUE(r.questionsMarker);
             EXPECT_EQ(r.pictureUrl, "");
         }},
        {"picture outside the site",
         [](Auction& a, Seller&) {
             a.pictures = {"http://pics.outside-gallery.test/p/t1_1_320x240.jpg"};
         },
         [](const ItemReading& r) {
             EXPECT_EQ(r.pictureUrl, "http://pics.outside-gallery.test/p/t1_1_320x240.jpg");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SiteClock clock;
        Auction auction = baseAuction(clock.now());
        // The second value is the rating that the running case reads back as 12345.
        Seller seller{"seller_a", 12345, 12400, 55, false, false};
        c.setup(auction, seller);
        RunningSite site(dataWith(auction, seller));
        ASSERT_TRUE(site.started());
        Fetched f = fetchItem(site, "t1");
        ASSERT_TRUE(f.ok) << f.error;
        ItemReading r = testing::readItemPage(f.text);
        ASSERT_TRUE(r.sellerMarker);
        c.check(r);
    }
}

// Offsets of +3 minutes, +25 hours and -2 hours. The page text is parsed relative to now, since it
// may give the date only partly.
TEST(ItemPageTest, EndTimeReadsBackToTheMinute) {
    SiteClock clock;
    const WallMicros now = clock.now();
    // Across a day, so a wrong date shows as well as a wrong hour.
    for (WallMicros offset : {3 * kMinute, 25 * 60 * kMinute, -2 * 60 * kMinute}) {
        Auction auction = baseAuction(now);
        auction.endTime = now + offset;
        RunningSite site(dataWith(auction, Seller{"seller_a"}));
        Fetched f = fetchItem(site, "t1");
        ASSERT_TRUE(f.ok) << f.error;
        ItemReading r = testing::readItemPage(f.text);
        core::OleDate read = core::OleDate::invalid();
        const std::time_t nowSeconds = static_cast<std::time_t>(now / kMicrosPerSecond);
        ASSERT_TRUE(site::ParseSiteDate(r.endTimeText, read, core::OleDate::fromTimeT(nowSeconds)))
            << r.endTimeText;
        std::time_t end = static_cast<std::time_t>(auction.endTime / kMicrosPerSecond);
        // The page shows minutes only, so seconds are dropped before comparing: an end at
        // 1000000123 s compares as 1000000080.
        end -= end % 60;
        EXPECT_EQ(read.toTimeT(), end);
    }
}

// A deleted auction, an unknown id, an encoded slash, a 40-character id and an empty id all get a
// normal page with the deleted text and no seller block.
TEST(ItemPageTest, RemovedAndUnknownAuctionsSayTheyCannotBeReached) {
    SiteClock clock;
    Auction removed = baseAuction(clock.now());
    removed.deleted = true;
    RunningSite site(dataWith(removed, Seller{"seller_a"}));
    for (const std::string& id :
         std::vector<std::string>{"t1", "nosuch", "bad%2Fid", std::string(40, 'x'), ""}) {
        SCOPED_TRACE(id);
        Fetched f = fetchItem(site, id);
        // A normal page: the program only reads pages that arrive with a good status.
        ASSERT_TRUE(f.ok) << f.error;
        ItemReading r = testing::readItemPage(f.text);
        EXPECT_FALSE(r.sellerMarker);
        EXPECT_TRUE(r.deletedText);
    }
}

// serverNumber 3 makes the plain host hand over to page3, and learnServer takes the number back
// from the final address.
TEST(ItemPageTest, PlainHostHandsOverToTheAuctionsPageServer) {
    SiteClock clock;
    Auction auction = baseAuction(clock.now());
    auction.serverNumber = 3;
    RunningSite site(dataWith(auction, Seller{"seller_a"}));

    Fetched viaPlain = fetchItem(site, "t1");
    ASSERT_TRUE(viaPlain.ok) << viaPlain.error;
    EXPECT_EQ(viaPlain.finalAddress, "http://page3.auctions.sorvikan.test/jp/auction/t1");
    auto learned = core::learnServer(viaPlain.finalAddress);
    ASSERT_TRUE(learned);
    EXPECT_EQ(learned->serverNumber, 3);
    EXPECT_TRUE(testing::readItemPage(viaPlain.text).sellerMarker);

    // Any numbered server serves the page itself.
    Fetched direct = fetchItem(site, "t1", "page7.auctions.sorvikan.test");
    ASSERT_TRUE(direct.ok) << direct.error;
    EXPECT_EQ(direct.finalAddress, "http://page7.auctions.sorvikan.test/jp/auction/t1");
    // The bid form posts back to the host that served the page, here page7, not the auction's own
    // server.
    EXPECT_EQ(testing::readBidForm(direct.text).action,
              "http://page7.auctions.sorvikan.test/jp/config/placebid");
}

TEST(ItemPageTest, PagesLeaveAsEucJp) {
    SiteClock clock;
    RunningSite site(dataWith(baseAuction(clock.now()), Seller{"seller_a"}));
    auto result = site.get(kItemHost, "/jp/auction/t1");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The body is checked raw: the UTF-8 form of the marker must be absent, and after EUC-JP to
    // Shift JIS conversion the CP932 form must be present.
    EXPECT_NE(result->get_header_value("Content-Type").find("EUC-JP"), std::string::npos);
    const std::string marker = "出品者（";
    EXPECT_EQ(result->body.find(marker), std::string::npos) << "UTF-8 left the site";
    EXPECT_NE(net::EucToSjis(result->body).find(sj(">出品者（<SMALL>評価</SMALL>）："_sj)),
              std::string::npos);
}

// Auction t2 ended a minute ago and sits next to the running t1 in the same site.
TEST(ItemPageTest, BidFormAndWatchLinkAreWhereTheJobsLook) {
    SiteClock clock;
    Auction running = baseAuction(clock.now());
    Auction ended = baseAuction(clock.now());
    ended.id = "t2";
    ended.endTime = clock.now() - kMinute;
    SiteData data = dataWith(running, Seller{"seller_a"});
    data.auctions["t2"] = ended;
    RunningSite site(std::move(data));

    Fetched page = fetchItem(site, "t1");
    ASSERT_TRUE(page.ok) << page.error;
    testing::BidForm form = testing::readBidForm(page.text);
    ASSERT_TRUE(form.found);
    EXPECT_EQ(form.action, "http://page.auctions.sorvikan.test/jp/config/placebid");
    EXPECT_TRUE(core::splitAddress(form.action));
    EXPECT_FALSE(form.bidType.empty());
    // The form's challenge value must be recorded on the site for auction t1, so a bid posted with
    // it can be matched.
    const bool issued = site.server().state().access([&](const SiteData& d) {
        auto it = d.challenges.find(form.challenge);
        return it != d.challenges.end() && it->second.auctionId == "t1";
    });
    EXPECT_TRUE(issued);
    EXPECT_EQ(testing::readWatchLink(page.text),
              "http://my.auctions.sorvikan.test/jp/config/watchlist_add?aID=t1");

    // An ended auction takes no bids, but the watch-list link stays for the site to refuse.
    Fetched over = fetchItem(site, "t2");
    ASSERT_TRUE(over.ok) << over.error;
    EXPECT_FALSE(testing::readBidForm(over.text).found);
    EXPECT_EQ(testing::readWatchLink(over.text),
              "http://my.auctions.sorvikan.test/jp/config/watchlist_add?aID=t2");
}

// Width and height of a JPEG, or 0 x 0 when it does not decode.
std::pair<int, int> jpegSize(const std::string& bytes) {
    // manager must stay the first member: the error handler gets back to jump by treating the err
    // pointer, which points at manager, as a Trap.
    struct Trap {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };
    jpeg_decompress_struct info;
    Trap trap;
    info.err = jpeg_std_error(&trap.manager);
    // The library's default error_exit ends the process; jumping back to setjmp turns any decode
    // error into the 0 x 0 result.
    trap.manager.error_exit = [](j_common_ptr i) {
        std::longjmp(reinterpret_cast<Trap*>(i->err)->jump, 1);
    };
    // Warnings are silenced so corrupt test data does not print to the test output.
    trap.manager.output_message = [](j_common_ptr) {};
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return {0, 0};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<unsigned char> line(static_cast<std::size_t>(info.output_width) *
                                    info.output_components);
    // Every scanline is read, so data that is cut short fails here and does not just yield a size
    // from a good header.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    std::pair<int, int> size{static_cast<int>(info.output_width),
                             static_cast<int>(info.output_height)};
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return size;
}

TEST(ItemPageTest, PicturesAreRealJpegsOnTheirHosts) {
    RunningSite site;
    EngineClient client(site);
    struct Case {
        std::string address;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"http://img.auctions.sorvikan.test/i/x_1_300x225.jpg", {300, 225}},
        {"http://img.auctions.sorvikan.test/i/y_2_400x150.jpg", {400, 150}},
        {"http://pics.outside-gallery.test/p/z_1_120x300.jpg", {120, 300}},
    };
    for (const auto& c : cases) {
        std::string bytes, error;
        ASSERT_TRUE(client.getBytes(c.address, bytes, error)) << c.address << ": " << error;
        EXPECT_EQ(jpegSize(bytes), c.size) << c.address;
    }
    std::string bytes, error;
    ASSERT_TRUE(client.getBytes("http://img.auctions.sorvikan.test/img/space.gif", bytes, error))
        << error;
    EXPECT_TRUE(bytes.starts_with("GIF89a"));
    // Refused: a name with no size, a zero width, a width of 99999 and a non-JPEG extension.
    for (const char* bad : {"/i/x.jpg", "/i/x_0x10.jpg", "/i/x_99999x10.jpg", "/i/x_10x10.png"})
        EXPECT_EQ(site.get("img.auctions.sorvikan.test", bad)->status, 404) << bad;
}

TEST(ItemPageTest, EveryDemoAuctionReadsAsTheCatalogueSays) {
    SiteClock clock;
    const WallMicros now = clock.now();
    SiteData demo = demoCatalogue(now, {});
    RunningSite site(demo);
    EngineClient client(site);
    int pages = 0;
    // Checks every catalogue auction against its own record: deleted ones show the deleted text,
    // and the rest must match title, price, ended state and bid count.
    for (const auto& [id, auction] : demo.auctions) {
        SCOPED_TRACE(id);
        std::string text, error;
        ASSERT_TRUE(client.getText(kItemHost, std::string(kItemPagePath) + id, text, error))
            << error;
        ItemReading r = testing::readItemPage(text);
        if (auction.deleted) {
            EXPECT_TRUE(r.deletedText);
            continue;
        }
        ++pages;
        ASSERT_TRUE(r.sellerMarker);
        // The expected title goes through the same HTML escaping and CP932 conversion as the text
        // the page reader returns.
        EXPECT_EQ(r.title, core::cp932::fromUtf8(htmlEscape(auction.title)));
        EXPECT_EQ(r.currentPrice, auction.currentPrice);
        EXPECT_EQ(r.ended, auction.endedAt(now));
        EXPECT_EQ(r.bidCount, auction.bidCount);
        EXPECT_FALSE(r.description.empty());
        if (auction.pictures.empty()) {
            EXPECT_EQ(r.pictureUrl, "");
        } else {
            std::string bytes;
            ASSERT_TRUE(client.getBytes(r.pictureUrl, bytes, error)) << error;
            EXPECT_GT(jpegSize(bytes).first, 0);
        }
    }
    // At least 45 auctions must have rendered as full pages, so a catalogue that is mostly deleted
    // cannot pass.
    EXPECT_GE(pages, 45);
}

}  // namespace
}  // namespace sorvikan::sim
