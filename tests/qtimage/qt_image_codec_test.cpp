/*
 * Checks QtImageCodec::makeThumbnail, which takes encoded picture bytes and returns JPEG bytes
 * scaled to fit a box, or nothing when the bytes are not a picture. encode and decode go through
 * Qt's own image reading and writing, and photo draws a gradient whose corners differ in colour,
 * so scaling can be told apart from cropping. Further tests cover transparency, junk input, a
 * forged JPEG frame header and use of one const codec from several threads. The last test checks
 * that the built-in cards decode at 65 by 48.
 */
#include "qtimage/qt_image_codec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <future>
#include <string>
#include <vector>

#include "site/builtin_pictures.h"

namespace sorvikan::qtimage {
namespace {

std::string encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a helper that returns a
    // value.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QImage decode(const std::string& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                       static_cast<int>(bytes.size()));
    return image;
}

// A photo-like picture: a gradient with a frame, so the scaling has something to do.
QImage photo(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

TEST(QtImageCodec, ScalesIntoTheBoxAsJpeg) {
    QtImageCodec codec;
    // The box is 134 by 100 and the aspect ratio is kept. 800x600 gives 133x100 (800*100/600 =
    // 133.3), 600x800 gives 75x100, and 300x10 is width-limited to 134x4 (10*134/300 = 4.47).
    struct Case {
        QImage picture;
        const char* format;
        QSize fitted;
    } cases[] = {
        {photo(800, 600), "JPEG", {133, 100}},
        {photo(600, 800), "JPEG", {75, 100}},
        {photo(134, 100), "PNG", {134, 100}},
        {photo(40, 30), "PNG", {133, 100}},  // small pictures grow
        {photo(300, 10), "BMP", {134, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto thumb = codec.makeThumbnail(encode(c.picture, c.format));
        ASSERT_TRUE(thumb.has_value());
        // 0xFF 0xD8 is the JPEG start-of-image marker, whatever the input format.
        EXPECT_EQ(thumb->substr(0, 2), "\xFF\xD8") << "always JPEG";
        QImage back = decode(*thumb);
        EXPECT_EQ(back.size(), c.fitted);
        // The picture is scaled, not cropped: the corners keep their colours.
        QColor topRight = back.pixelColor(back.width() - 1, 0);
        // The loose bounds allow for JPEG loss.
        EXPECT_GT(topRight.red(), 180);
        EXPECT_LT(topRight.green(), 90);
    }
}

TEST(QtImageCodec, TransparencyBecomesWhite) {
    QImage clear(50, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    auto thumb = QtImageCodec().makeThumbnail(encode(clear, "PNG"));
    ASSERT_TRUE(thumb.has_value());
    QImage back = decode(*thumb);
    // A square fits the box at 100 by 100.
    EXPECT_EQ(back.size(), QSize(100, 100));
    // A grey level above 240 in the middle means the transparent area came out white.
    EXPECT_GT(qGray(back.pixel(50, 50)), 240);
}

TEST(QtImageCodec, RefusesWhatIsNoPicture) {
    QtImageCodec codec;
    const std::string jpeg = encode(photo(64, 48), "JPEG");
    // Empty input, HTML text, a bare JPEG start with nothing after it, and the first 20 bytes of a
    // real JPEG.
    for (const std::string& bytes : {std::string(), std::string("<html>404</html>"),
                                     std::string("\xFF\xD8\xFF"), jpeg.substr(0, 20)})
        EXPECT_FALSE(codec.makeThumbnail(bytes).has_value()) << bytes.size();
}

TEST(QtImageCodec, HeaderClaimingAGiantPictureIsNoThreat) {
    // The frame header of a small JPEG rewritten to claim 65000 x 65000 pixels.
    std::string jpeg = encode(photo(64, 48), "JPEG");
    // In the frame header the height and width are 16-bit big-endian values at 5 and 7 bytes past
    // the marker.
    const auto sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t i : {sof + 5, sof + 7}) {
        jpeg[i] = static_cast<char>(0xFD);
        jpeg[i + 1] = static_cast<char>(0xE8);
    }
    auto thumb = QtImageCodec().makeThumbnail(jpeg);
    // Refusing the picture is acceptable; only the size of a thumbnail that is returned is
    // checked.
    if (thumb) {
        EXPECT_EQ(decode(*thumb).size(), QSize(134, 100));
    }
}

TEST(QtImageCodec, ServesSeveralJobsAtOnce) {
    // One const codec serves 8 threads, each making 10 thumbnails.
    const QtImageCodec codec;
    const std::string jpeg = encode(photo(640, 480), "JPEG");
    std::vector<std::future<bool>> jobs;
    for (int i = 0; i < 8; ++i)
        jobs.push_back(std::async(std::launch::async, [&] {
            bool ok = true;
            for (int n = 0; n < 10; ++n) ok = ok && codec.makeThumbnail(jpeg).has_value();
            return ok;
        }));
    for (auto& job : jobs) EXPECT_TRUE(job.get());
}

TEST(BuiltinPictures, AreSmallCards) {
    for (int id : {site::kNoPictureCard, site::kOutsidePictureCard, site::kExcludedCard}) {
        const std::string_view card = site::builtinPicture(id);
        EXPECT_EQ(decode(std::string(card)).size(), QSize(65, 48)) << id;
    }
}

}  // namespace
}  // namespace sorvikan::qtimage
