#pragma once

// Pictures for the auction list: the engine has no picture library of its own; a front end
// hands it an ImageCodec (the Qt one lives in the qtimage library).

#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::site {

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The box every thumbnail fits into.
inline constexpr PictureSize kThumbnailBox{134, 100};

// The size a w x h picture is drawn at: scaled by the smaller of the two ratios to the box
// (small pictures grow), the integer part taken, each side within 1 and the box's side. A
// picture without a positive size gives 1 x 1.
PictureSize fitThumbnail(int width, int height);

class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // Any thread, several at once. The picture (any format the codec reads) drawn at
    // fitThumbnail of its size and encoded as JPEG with the encoder's default settings; none
    // when the bytes are no picture it can read or the encoding fails.
    virtual std::optional<std::string> makeThumbnail(std::string_view picture) const = 0;
};

}  // namespace sorvikan::site
