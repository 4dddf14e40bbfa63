#pragma once

// The two thumbnail switches of the "Option" section (the options dialog writes them).

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::site {

struct ThumbnailOptions {
    // Start a thumbnail job after an item refresh.
    bool HandleThumbnail = true;
    // Also download pictures kept outside the site's domain.
    bool OutOfYahooThumbnail = true;
};

// Both on unless stored as 0.
ThumbnailOptions readThumbnailOptions(const core::Settings& settings);
void writeThumbnailOptions(core::Settings& settings, const ThumbnailOptions& options);

}  // namespace sorvikan::site
