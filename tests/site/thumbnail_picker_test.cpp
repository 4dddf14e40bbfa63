/*
 * Checks how chooseThumbnail picks a picture from an item page, how absoluteAddress completes
 * links and how fitThumbnail fits pictures into a 134 by 100 box. It also checks where the
 * thumbnail options are stored and that the built-in cards are JPEG data. chooseThumbnail looks
 * only after the marker text. It passes over some img tags and tells pictures on the site's domain
 * from those outside it, resolving relative sources against the page address.
 */
#include "site/thumbnail_picker.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp932_literal.h"
#include "core/memory_settings.h"
#include "site/builtin_pictures.h"
#include "site/image_codec.h"
#include "site/link_address.h"
#include "site/thumbnail_options.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
using Kind = ThumbnailChoice::Kind;

// Relative sources resolve against this address: a leading slash keeps only its host and port, and
// a bare name keeps its directory.
const std::string kPageAddress = "http://page3.auctions.sorvikan.test/jp/auction/";

// Puts the images after the marker link, behind a site picture that must never be chosen because
// it comes before the marker. afterMarker("") giving NoPicture shows this.
std::string afterMarker(std::string_view images) {
    return std::string("<img src=\"http://img.sorvikan.test/before.jpg\">") +
           std::string("<a>出品者への質問(2)</a>"_sj) + std::string(images);
}

// With `outside` false, a picture off the site's domain is OutsidePicture but its address is still
// filled in. With `outside` true, the same picture is an ordinary Picture.
TEST(ThumbnailPicker, Choice) {
    struct Case {
        std::string page;
        bool outside;
        Kind kind;
        std::string address;
    } cases[] = {
        {afterMarker(
             "<IMG SRC=\"http://img.sorvikan.test/Space.GIF\"><img src=\"/i/zooma_link.gif\">"
             "<img alt=x>"),
         false, Kind::NoPicture, ""},
        {afterMarker("<img src=http://img.auctions.sorvikan.test/p/1.jpg width=600 height=450>"),
         false, Kind::Picture, "http://img.auctions.sorvikan.test/p/1.jpg"},
        {afterMarker("<img src=\"http://photos.example.org/a.jpg\">"), false, Kind::OutsidePicture,
         "http://photos.example.org/a.jpg"},
        {afterMarker("<img src=\"http://photos.example.org/a.jpg\">"), true, Kind::Picture,
         "http://photos.example.org/a.jpg"},
        // The site's domain only counts from a label on.
        {afterMarker("<img src=\"http://notsorvikan.test/a.jpg\">"), false, Kind::OutsidePicture,
         "http://notsorvikan.test/a.jpg"},
        {afterMarker("<img src=\"http://SORVIKAN.TEST/a.jpg\">"), false, Kind::Picture,
         "http://SORVIKAN.TEST/a.jpg"},
        // A picture of the page's own server, written relative to the page.
        {afterMarker("<img src=\"/img/b.png\">"), false, Kind::Picture,
         "http://page3.auctions.sorvikan.test/img/b.png"},
        {afterMarker("<img src=\"\"><img src=\"c.gif\">"), false, Kind::Picture,
         "http://page3.auctions.sorvikan.test/jp/auction/c.gif"},
        {afterMarker(""), false, Kind::NoPicture, ""},
        {"<img src=\"http://img.sorvikan.test/a.jpg\">", false, Kind::NoMarker, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The domain is matched on whole labels and without regard to case, as the
        // notsorvikan.test and SORVIKAN.TEST rows show.
        ThumbnailChoice choice = chooseThumbnail(c.page, "sorvikan.test", c.outside, kPageAddress);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.address, c.address);
    }
}

// 100000 img tags without a source after the marker must still come out NoPicture. A scan whose
// cost grew faster than the page would make this test very slow.
TEST(ThumbnailPicker, ManyBareImagesStayCheap) {
    std::string page = afterMarker("");
    for (int i = 0; i < 100000; ++i) page += "<IMG >";
    EXPECT_EQ(chooseThumbnail(page, "sorvikan.test", false, kPageAddress).kind, Kind::NoPicture);
}

// A scheme-relative link takes the page's scheme, and a leading slash keeps the host and port. A
// bare name replaces the last path part, and a slash inside the page's query is no directory. A
// page without a path gets "/", and an empty link gives an empty address.
TEST(LinkAddress, Completion) {
    struct Case {
        const char *page, *link, *address;
    } cases[] = {
        {"http://a.test/jp/user/x", "https://b.test/r?u=1", "https://b.test/r?u=1"},
        {"http://a.test/jp/user/x", "//b.test/r", "http://b.test/r"},
        {"http://a.test/jp/user/x?y=/z", "/r?u=1", "http://a.test/r?u=1"},
        {"http://a.test/jp/user/x?y=/z", "r", "http://a.test/jp/user/r"},
        {"http://a.test", "r", "http://a.test/r"},
        {"http://a.test:8080/q", "/r", "http://a.test:8080/r"},
        {"http://a.test/", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absoluteAddress(c.page, c.link), c.address) << c.page << " " << c.link;
}

TEST(ThumbnailSize, FitsTheBox) {
    struct Case {
        int w, h;
        PictureSize fitted;
    } cases[] = {
        {134, 100, {134, 100}}, {268, 200, {134, 100}}, {67, 50, {134, 100}},  // small ones grow
        {800, 600, {133, 100}}, {600, 800, {75, 100}},  {1000, 10, {134, 1}}, {5000, 1, {134, 1}},
        {1, 5000, {1, 100}},    {0, 50, {1, 1}},        {-4, -4, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(fitThumbnail(c.w, c.h), c.fitted) << c.w << "x" << c.h;

    // Wide pictures come out 134 wide or one less, tall ones 100 high or one less.
    for (int w = 135; w < 3000; w += 7) {
        // Rounding may cost the long side one pixel but no more, checked for sides from 135 to
        // 2999 in steps of 7.
        PictureSize wide = fitThumbnail(w, 50);
        EXPECT_GE(wide.width, 133) << w;
        PictureSize tall = fitThumbnail(50, w);
        EXPECT_GE(tall.height, 99) << w;
    }
}

// An empty store reads both options as on. The default of 7 in getInt shows the written keys
// really exist under "Option", stored as 1 and 0.
TEST(ThumbnailOptions, StoredUnderOption) {
    core::MemorySettings settings;
    ThumbnailOptions options = readThumbnailOptions(settings);
    EXPECT_TRUE(options.HandleThumbnail);
    EXPECT_TRUE(options.OutOfYahooThumbnail);
    writeThumbnailOptions(settings, {true, false});
    EXPECT_EQ(settings.getInt("Option", "OutOfYahooThumbnail", 7), 0);
    EXPECT_EQ(settings.getInt("Option", "HandleThumbnail", 7), 1);
    settings.setInt("Option", "HandleThumbnail", 0);
    options = readThumbnailOptions(settings);
    EXPECT_FALSE(options.HandleThumbnail);
    EXPECT_FALSE(options.OutOfYahooThumbnail);
}

// Each card is longer than four bytes and runs from the JPEG start-of-image marker FF D8 to the
// end-of-image marker FF D9.
TEST(BuiltinPictures, AreJpegCards) {
    for (int id : {kNoPictureCard, kOutsidePictureCard, kExcludedCard}) {
        std::string_view card = builtinPicture(id);
        ASSERT_GT(card.size(), 4u) << id;
        EXPECT_EQ(card.substr(0, 2), "\xFF\xD8") << id;
        EXPECT_EQ(card.substr(card.size() - 2), "\xFF\xD9") << id;
    }
    // An id that names no card gives an empty view.
    EXPECT_TRUE(builtinPicture(105).empty());
}

}  // namespace
}  // namespace sorvikan::site
