#pragma once

// Which picture of an auction page becomes the auction's thumbnail: the first picture after
// the seller-question link that is not a spacer or a zoom icon. A pure function of the page
// (code page 932), so a saved page can be checked.

#include <string>
#include <string_view>

namespace sorvikan::site {

struct ThumbnailChoice {
    enum class Kind {
        NoMarker,        // the page has no seller-question link: not a readable auction page
        NoPicture,       // nothing suitable: built-in picture 106
        OutsidePicture,  // on a host outside the site while those are not wanted: picture 107
        Picture,         // download address
    };
    Kind kind = Kind::NoMarker;
    // The picture's address, completed against the page address (Picture and OutsidePicture).
    std::string address;
};

// siteDomain is the site's domain ("sorvikan.test"); a picture counts as the site's when its
// host is that domain or ends in "." followed by it. With outsidePictures on, every picture
// counts. pageAddress completes relative picture addresses.
ThumbnailChoice chooseThumbnail(std::string_view page, std::string_view siteDomain,
                                bool outsidePictures, std::string_view pageAddress);

// Whether the host is the site's own (see above), ignoring case.
bool isSiteHost(std::string_view host, std::string_view siteDomain);

}  // namespace sorvikan::site
