/*
 * Sizes a picture to fit the thumbnail box, keeping its proportions.
 */
#include "site/image_codec.h"

#include <algorithm>
#include <cmath>

namespace sorvikan::site {

PictureSize fitThumbnail(int width, int height) {
    if (width <= 0 || height <= 0) return {1, 1};
    // 268 x 100 gives min(134/268, 100/100) = 0.5 and so 134 x 50; 67 x 50 gives 2 and so 134 x
    // 100.
    const double factor = std::min(static_cast<double>(kThumbnailBox.width) / width,
                                   static_cast<double>(kThumbnailBox.height) / height);
    auto side = [factor](int length, int most) {
        return static_cast<int>(
            std::clamp(std::floor(factor * length), 1.0, static_cast<double>(most)));
    };
    return {side(width, kThumbnailBox.width), side(height, kThumbnailBox.height)};
}

}  // namespace sorvikan::site
