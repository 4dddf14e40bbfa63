// Making the list's thumbnail of an 800 x 600 JPEG photo (decode, scale, encode), beside a plain
// full-size decode of the same bytes in the same run. The counter full_decode_ratio is our time
// divided by the full decode's.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "qtimage/qt_image_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gradients with texture and grain, as a photo has, so the JPEG comes out at a photo's size.
const QByteArray& photoJpeg() {
    static const QByteArray bytes = [] {
        QImage image(800, 600, QImage::Format_RGB32);
        unsigned grain = 12345;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                grain = grain * 1103515245u + 12345u;
                const int texture = static_cast<int>(20 * std::sin(x * 0.05) * std::cos(y * 0.07)) +
                                    static_cast<int>((grain >> 16) % 80) - 40;
                image.setPixel(x, y,
                               qRgb(std::clamp(x * 255 / 800 + texture, 0, 255),
                                    std::clamp(y * 255 / 600 - texture, 0, 255), 120 + texture));
            }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return out;
    }();
    return bytes;
}

void ThumbnailAgainstFullDecode(benchmark::State& state) {
    const sorvikan::qtimage::QtImageCodec codec;
    const QByteArray& jpeg = photoJpeg();
    const std::string_view bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    Clock::duration oursTime{}, decodeTime{};
    bool ok = true;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto thumb = codec.makeThumbnail(bytes);
        auto t1 = Clock::now();
        QImage full = QImage::fromData(jpeg);
        auto t2 = Clock::now();
        ok = ok && thumb.has_value() && !full.isNull();
        benchmark::DoNotOptimize(thumb);
        benchmark::DoNotOptimize(full);
        oursTime += t1 - t0;
        decodeTime += t2 - t1;
    }
    if (!ok) state.SkipWithError("a picture could not be made");
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
    state.counters["thumbnail_ms"] = std::chrono::duration<double, std::milli>(oursTime).count() /
                                     static_cast<double>(state.iterations());
    state.counters["full_decode_ratio"] =
        std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(decodeTime);
}
BENCHMARK(ThumbnailAgainstFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
