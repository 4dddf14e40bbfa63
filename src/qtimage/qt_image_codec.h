#pragma once

// The picture codec on Qt's image classes (QtGui, no display needed): decodes every format
// Qt's plugins read, JPEG at a reduced scale while decoding, and encodes JPEG.

#include "site/image_codec.h"

namespace sorvikan::qtimage {

class QtImageCodec final : public site::ImageCodec {
public:
    // On the thread that outlives the jobs using the codec (the program's main thread).
    QtImageCodec();
    std::optional<std::string> makeThumbnail(std::string_view picture) const override;
};

}  // namespace sorvikan::qtimage
