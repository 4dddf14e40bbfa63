/*
 * Accepts a form's action only when it passes, in order, the parse, the scheme, user-information,
 * domain and port checks. The first check that fails gives nullopt.
 */
#include "site/form_target.h"

#include <string>

#include "core/ascii_text.h"

namespace sorvikan::site {
namespace {

bool withinDomain(std::string_view host, std::string_view domain) {
    // An empty domain matches no host at all.
    if (domain.empty()) return false;
    const std::string h = core::lowerAsciiCopy(host);
    const std::string d = core::lowerAsciiCopy(domain);
    if (h == d) return true;
    // Compared without regard to case, and a longer host must have a dot just before the domain:
    // with domain "example.jp", "shop.example.jp" passes but "badexample.jp" does not.
    return h.size() > d.size() && h.ends_with(d) && h[h.size() - d.size() - 1] == '.';
}

}  // namespace

std::optional<core::AddressParts> siteFormTarget(const core::SiteConfig& site,
                                                 std::string_view action) {
    auto parts = core::splitAddress(action);
    if (!parts) return std::nullopt;
    if (parts->scheme != "http" && parts->scheme != "https") return std::nullopt;
    if (!parts->user.empty() || !parts->password.empty()) return std::nullopt;
    if (!withinDomain(parts->host, site.siteDomain)) return std::nullopt;
    // The client speaks TLS on port 443 only; an https form elsewhere would go out in the clear.
    if (parts->scheme == "https" && parts->port != 443) return std::nullopt;
    return parts;
}

}  // namespace sorvikan::site
