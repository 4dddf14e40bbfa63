#include "site/thumbnail_picker.h"

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "core/site_addresses.h"
#include "site/link_address.h"
#include "site/page_cursor.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FindNoCase(a, b, 0) == 0;
}

bool isDecoration(std::string_view address) {
    return FindNoCase(address, "space.gif", 0) >= 0 ||
           FindNoCase(address, "zooma_link.gif", 0) >= 0;
}

}  // namespace

bool isSiteHost(std::string_view host, std::string_view siteDomain) {
    if (siteDomain.empty() || host.size() < siteDomain.size()) return false;
    if (host.size() == siteDomain.size()) return equalsNoCase(host, siteDomain);
    // "notsorvikan.test" is not "sorvikan.test": the domain must start at a label.
    const std::size_t start = host.size() - siteDomain.size();
    return host[start - 1] == '.' && equalsNoCase(host.substr(start), siteDomain);
}

ThumbnailChoice chooseThumbnail(std::string_view page, std::string_view siteDomain,
                                bool outsidePictures, std::string_view pageAddress) {
    ThumbnailChoice choice;
    PageCursor cursor(page, true);
    if (!cursor.Find("出品者への質問("_sj, true)) return choice;

    // Once a form of the src attribute is missing from some position it is missing from every
    // later one: remembering that keeps a page full of bare <IMG> tags from costing one scan
    // of the rest of the page per tag.
    bool quotedGone = false, bareGone = false;
    std::string address;
    for (;;) {
        address.clear();
        if (!cursor.Find("<IMG ", true)) {
            choice.kind = ThumbnailChoice::Kind::NoPicture;
            return choice;
        }
        if (!quotedGone && !cursor.Between("src=\"", "\"", address)) quotedGone = true;
        if (quotedGone && address.empty() && !bareGone) {
            if (cursor.Between("src=", ">", address))
                address.resize(std::min(address.find(' '), address.size()));
            else
                bareGone = true;
        }
        if (address.empty() || isDecoration(address)) continue;
        break;
    }

    choice.address = absoluteAddress(pageAddress, core::decodeEntities(address));
    choice.kind = ThumbnailChoice::Kind::Picture;
    if (!outsidePictures) {
        auto parts = core::splitAddress(choice.address);
        if (!parts || !isSiteHost(parts->host, siteDomain))
            choice.kind = ThumbnailChoice::Kind::OutsidePicture;
    }
    return choice;
}

}  // namespace sorvikan::site
