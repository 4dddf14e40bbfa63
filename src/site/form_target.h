#pragma once

// Where a form read from one of the site's pages may be posted. The login and bid forms carry
// the account's credentials, so their action must name a host of the site itself: a page that
// pointed its form elsewhere would hand them to a stranger.

#include <optional>
#include <string_view>

#include "core/site_addresses.h"
#include "core/site_config.h"

namespace sorvikan::site {

// The action split into host, path and port when it is an http or https address on the site's
// domain (the domain itself or a host below it) without user information, https only on its
// standard port; nullopt otherwise.
std::optional<core::AddressParts> siteFormTarget(const core::SiteConfig& site,
                                                 std::string_view action);

}  // namespace sorvikan::site
