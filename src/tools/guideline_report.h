#pragma once

// The guideline report: the site's report form, filled in a visible browser window with up to
// ten auctions at a time and left there for the user to review and send. Every window signs in
// afresh through the browser.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/site_config.h"
#include "site/browser_driver.h"

namespace sorvikan::tools {

// How many auctions one report form takes.
inline constexpr std::size_t kReportFormSize = 10;

struct GuidelineReportOutcome {
    // Auctions placed in forms, from the front of the list.
    std::size_t placed = 0;
    // Windows left open with a filled form.
    std::size_t forms = 0;
    // Set when the run stopped before the end; the remaining auctions were not placed.
    bool stopped = false;
    std::string error;  // CP932
};

// Runs on the owner thread; the clock paces the waits for the pages. The password is typed
// into the site's login form and nowhere else.
GuidelineReportOutcome runGuidelineReport(site::BrowserDriver& driver, core::Clock& clock,
                                          const core::SiteConfig& site, std::string_view userId,
                                          std::string_view password,
                                          const std::vector<std::string>& auctionIds,
                                          std::string_view reason);

}  // namespace sorvikan::tools
