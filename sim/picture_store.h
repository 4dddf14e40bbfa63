#pragma once

// The item pictures: real JPEG files made on first request from their names, so a catalogue can
// name any size without shipping files. A name ends in "_WxH.jpg" (1 to 1600 pixels each way);
// the rest of the name picks the colours.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvikan::sim {

// Encodes a width x height picture whose colours follow seed; nullopt when encoding fails or a
// size is out of range.
std::optional<std::string> makeJpeg(int width, int height, std::string_view seed);

class PictureStore {
public:
    // The JPEG for a picture file name; nullopt for a name that names no picture.
    std::optional<std::string> jpeg(std::string_view fileName);

    // The spacer and the zoom icon every item page shows before its pictures.
    static std::string_view spacerGif();
    static std::string_view zoomIconGif();

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_cache;
};

}  // namespace sorvikan::sim
