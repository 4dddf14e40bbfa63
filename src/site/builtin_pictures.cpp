/*
 * Hands out the built-in card images from byte arrays in an included table. They are views over
 * static data, so each view stays valid for the whole run.
 */
#include "site/builtin_pictures.h"

namespace sorvikan::site {
namespace {

#include "builtin_pictures.inc"

std::string_view bytesOf(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::string_view builtinPicture(int id) {
    switch (id) {
        case kNoPictureCard:
            return bytesOf(kPicture106, sizeof kPicture106);
        case kOutsidePictureCard:
            return bytesOf(kPicture107, sizeof kPicture107);
        case kExcludedCard:
            return bytesOf(kPicture108, sizeof kPicture108);
        default:
            return {};
    }
}

}  // namespace sorvikan::site
