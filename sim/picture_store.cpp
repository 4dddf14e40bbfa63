/*
 * Makes item pictures as real JPEG files on demand and keeps the results. PictureStore::jpeg reads
 * the width and height out of the file name and serves a cached copy if there is one. Otherwise
 * makeJpeg paints a seed-coloured gradient and encodes it with libjpeg through encode, whose error
 * handler jumps back instead of ending the process. Threads share the cache under m_mutex, and it
 * is emptied whole once it reaches kMaxCached pictures. The spacer and zoom icon are fixed byte
 * arrays served as views.
 */
#include "sim/picture_store.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sorvikan::sim {

namespace {

constexpr int kMaxSide = 1600;
constexpr std::size_t kMaxCached = 512;

// manager must stay the first member. libjpeg hands back a pointer to the jpeg_error_mgr, and
// onJpegError casts that pointer to the whole ErrorTrap to reach jump.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    // libjpeg's default error_exit ends the process. Jumping back to the setjmp in encode turns
    // any libjpeg fault into a false return instead.
    std::longjmp(trap->jump, 1);
}

// Swallows libjpeg's warnings and messages, which would otherwise go to stderr.
void quietMessage(j_common_ptr) {}

// Only plain C data lives in this frame, so leaving it by longjmp skips no destructor.
bool encode(const unsigned char* rgb, int width, int height, unsigned char** out,
            unsigned long* outSize) {
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onJpegError;
    trap.manager.output_message = quietMessage;
    // setjmp returns nonzero only when onJpegError jumps back here. The compressor is then
    // destroyed so that its working memory is released.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates the output buffer itself and reports its address and size through
    // out and outSize. makeJpeg frees it afterwards.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 85, with baseline-compatible tables forced.
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row of the packed RGB buffer is width * 3 bytes. One scanline is handed over per
        // call until next_scanline reaches the height.
        JSAMPROW row = const_cast<unsigned char*>(rgb) +
                       static_cast<std::size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// 32-bit FNV-1a over the name's bytes, so the same name always gives the same colours.
std::uint32_t hashOf(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// "..._WxH.jpg" gives W and H.
bool sizeFromName(std::string_view name, int& width, int& height) {
    // Example: "item_640x480.jpg" loses ".jpg". The part after the last underscore is "640x480",
    // and splitting it at the first x gives 640 and 480.
    if (!name.ends_with(".jpg")) return false;
    name.remove_suffix(4);
    auto underscore = name.rfind('_');
    if (underscore == std::string_view::npos) return false;
    std::string_view size = name.substr(underscore + 1);
    auto x = size.find('x');
    if (x == std::string_view::npos) return false;
    auto number = [](std::string_view digits, int& into) {
        // More than four digits is refused before the value can overflow. Each side must then be 1
        // to kMaxSide, so "0x10" and "2000x10" name no picture.
        if (digits.empty() || digits.size() > 4) return false;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        into = value;
        return value >= 1 && value <= kMaxSide;
    };
    return number(size.substr(0, x), width) && number(size.substr(x + 1), height);
}

// A 1 x 1 transparent GIF.
constexpr unsigned char kSpacer[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
// A 1 x 1 blue GIF standing in for the magnifier icon.
constexpr unsigned char kZoomIcon[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                       0x00, 0x80, 0x00, 0x00, 0x00, 0x46, 0xa3, 0xff, 0xff,
                                       0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                       0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

}  // namespace

std::optional<std::string> makeJpeg(int width, int height, std::string_view seed) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    const std::uint32_t h = hashOf(seed);
    // The low three bytes of the hash give the base red, green and blue.
    const int r0 = static_cast<int>(h & 0xff), g0 = static_cast<int>((h >> 8) & 0xff),
              b0 = static_cast<int>((h >> 16) & 0xff);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // A diagonal gradient with a lighter disc in the middle: enough for a scaled copy to show
    // whether its aspect ratio survived.
    const int cx = width / 2, cy = height / 2;
    // The disc's radius is a third of the shorter side, kept squared. For a shorter side of 300
    // the radius is 100 and radius2 is 10000.
    const long long radius2 =
        static_cast<long long>(std::min(width, height)) * std::min(width, height) / 9;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // t runs from 0 at the top left to about 254 at the bottom right. Red and blue rise
            // with it while green falls.
            const int t = (x * 255 / width + y * 255 / height) / 2;
            p[0] = static_cast<unsigned char>((r0 + t) / 2);
            p[1] = static_cast<unsigned char>((g0 + 255 - t) / 2);
            p[2] = static_cast<unsigned char>((b0 + t / 2) / 2);
            const long long dx = x - cx, dy = y - cy;
            // Inside the disc each channel moves two thirds of the way to white. For example, 60
            // becomes 255 - 195 / 3 = 190.
            if (dx * dx + dy * dy < radius2)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(255 - (255 - p[c]) / 3);
        }
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = encode(rgb.data(), width, height, &out, &outSize);
    std::optional<std::string> bytes;
    // out is freed whether or not encoding succeeded. std::free of a null pointer does nothing.
    if (ok && out) bytes.emplace(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    return bytes;
}

std::optional<std::string> PictureStore::jpeg(std::string_view fileName) {
    int width = 0, height = 0;
    if (!sizeFromName(fileName, width, height)) return std::nullopt;
    std::string key(fileName);
    {
        // The lock covers only the lookup and painting runs unlocked. Two threads may therefore
        // make the same picture at once; the second emplace then leaves the first copy in place.
        std::lock_guard lock(m_mutex);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) return it->second;
    }
    auto bytes = makeJpeg(width, height, fileName);
    if (!bytes) return std::nullopt;
    std::lock_guard lock(m_mutex);
    // When the cache reaches 512 pictures, all of it is dropped rather than a single entry. This
    // bounds memory, at the cost of remaking pictures that are asked for again.
    if (m_cache.size() >= kMaxCached) m_cache.clear();
    m_cache.emplace(std::move(key), *bytes);
    return bytes;
}

std::string_view PictureStore::spacerGif() {
    return {reinterpret_cast<const char*>(kSpacer), sizeof kSpacer};
}

std::string_view PictureStore::zoomIconGif() {
    return {reinterpret_cast<const char*>(kZoomIcon), sizeof kZoomIcon};
}

}  // namespace sorvikan::sim
