#pragma once

// The built-in catalogue the site starts with when no catalogue file is given: some fifty
// auctions of several sellers (a store and a new seller among them), with end times from a few
// minutes to days ahead, a few ended or deleted ones, and two accounts.

#include <map>
#include <string>

#include "sim/site_state.h"

namespace sorvikan::sim {

// The ids of the two accounts of the built-in catalogue.
inline constexpr const char* kDemoUser1 = "sorvi_buyer1";
inline constexpr const char* kDemoUser2 = "sorvi_buyer2";

// passwords maps account ids to their passwords; an account without one gets a random password
// nobody knows (set one through the settings or the control interface to sign in).
SiteData demoCatalogue(WallMicros now, const std::map<std::string, std::string>& passwords);

}  // namespace sorvikan::sim
