#pragma once

// The control interface: JSON under "/_control/" on every host, for tests, benchmarks and
// demos to set the scene (auctions, users, the site's clock, faults) and to read what arrived.

#include <httplib.h>

#include <string_view>

#include "sim/site_server.h"

namespace sorvikan::sim {

inline constexpr std::string_view kControlPrefix = "/_control/";

void handleControl(SiteServer& server, Method method, const httplib::Request& request,
                   httplib::Response& response);

}  // namespace sorvikan::sim
