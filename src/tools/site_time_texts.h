#pragma once

// The user's texts about the site's time (CP932): the header beside the clock, the warning when
// the machine's clock is far off, and what a measurement found.

#include <chrono>
#include <optional>
#include <string>

#include "tools/site_time_keeper.h"

namespace sorvikan::tools {

// Beyond this the machine's clock deserves setting.
inline constexpr std::chrono::seconds kSiteTimeWarnBeyond{1};

// The offset in seconds with its sign: "+30.01", "-0.25".
std::string signedSeconds(SiteTimeKeeper::Offset offset, int decimals);

// "サイト時刻：PC+30.01秒", or "サイト時刻：未確認" while nothing was trusted.
std::string siteTimeHeaderText(std::optional<SiteTimeKeeper::Offset> offset);

// What to do about a machine clock more than kSiteTimeWarnBeyond off; empty otherwise.
std::string siteTimeWarningText(std::optional<SiteTimeKeeper::Offset> offset);

// What a measurement found: the offset it gave, or why it was not believed and what is used
// instead; or that the machine's clock was stepped. Empty for one cut short by the program's
// end.
std::string siteTimeReportText(const SiteTimeKeeper::Report& report);

}  // namespace sorvikan::tools
