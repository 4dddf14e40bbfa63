/*
 * Turns a link found on a page into an address to request by completing it from the page's own
 * address. Only the characters before "//" count as a scheme. A link is completed by cutting the
 * page address at its host end or its last folder, never by resolving "." or "..".
 */
#include "site/link_address.h"

#include <algorithm>
#include <cctype>

namespace sorvikan::site {
namespace {

// The length of "scheme:" when text starts with a scheme followed by "//", else 0.
std::size_t schemeLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    if (i == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    return text.substr(i).starts_with("://") ? i + 1 : 0;
}

}  // namespace

std::string absoluteAddress(std::string_view pageAddress, std::string_view link) {
    if (link.empty() || schemeLength(link) != 0) return std::string(link);
    const std::size_t scheme = schemeLength(pageAddress);
    if (link.starts_with("//"))
        return std::string(pageAddress.substr(0, scheme)) + std::string(link);

    // The host begins after the two slashes; the min keeps a short address without a scheme from
    // passing its end to find_first_of.
    const std::size_t hostStart = scheme + 2;
    std::size_t pathStart =
        pageAddress.find_first_of("/?#", std::min(hostStart, pageAddress.size()));
    if (pathStart == std::string_view::npos) pathStart = pageAddress.size();
    if (link.starts_with('/'))
        return std::string(pageAddress.substr(0, pathStart)) + std::string(link);

    // Query and fragment are cut off first, so a '/' inside "?a=/b" is never taken as the folder's
    // end.
    std::string_view path = pageAddress.substr(0, pageAddress.find_first_of("?#", pathStart));
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string_view::npos || slash < pathStart
                             ? std::string(path) + '/'
                             : std::string(path.substr(0, slash + 1));
    return folder + std::string(link);
}

}  // namespace sorvikan::site
