/*
 * Reads and writes the two thumbnail switches as integers in the settings' Option section. Any
 * stored nonzero value reads as on, and on is written as 1.
 */
#include "site/thumbnail_options.h"

#include "core/settings.h"

namespace sorvikan::site {
namespace {

constexpr std::string_view kSection = "Option";
constexpr std::string_view kHandle = "HandleThumbnail";
constexpr std::string_view kOutside = "OutOfYahooThumbnail";

}  // namespace

ThumbnailOptions readThumbnailOptions(const core::Settings& settings) {
    ThumbnailOptions options;
    // A missing key reads as 1, so both switches start on.
    options.HandleThumbnail = settings.getInt(kSection, kHandle, 1) != 0;
    options.OutOfYahooThumbnail = settings.getInt(kSection, kOutside, 1) != 0;
    return options;
}

void writeThumbnailOptions(core::Settings& settings, const ThumbnailOptions& options) {
    settings.setInt(kSection, kHandle, options.HandleThumbnail ? 1 : 0);
    settings.setInt(kSection, kOutside, options.OutOfYahooThumbnail ? 1 : 0);
}

}  // namespace sorvikan::site
