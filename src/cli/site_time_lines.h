#pragma once

// What `run` says of the site's clock: the offset at the start and whenever it moves by more
// than a tenth of a second, a warning while it is over a second, every measurement that was
// not believed, and every step of the machine's clock.

#include <optional>
#include <string>
#include <vector>

#include "tools/site_time_keeper.h"

namespace sorvikan::cli {

class SiteTimeLines {
public:
    // A move smaller than this is not worth a line.
    static constexpr std::chrono::milliseconds kNotableMove{100};
    // Beyond this the machine's clock deserves setting.
    static constexpr std::chrono::seconds kWarnBeyond{1};

    // The lines one measurement is worth (none for a small move).
    std::vector<std::string> lines(const tools::SiteTimeKeeper::Report& report);

    // "+30.012 s": site time minus machine time.
    static std::string offsetText(tools::SiteTimeKeeper::Offset offset);
    // Why a reading of the time page was not believed (UTF-8); empty for a trusted one.
    static std::string whyNotTrusted(const tools::SiteTimeReading& reading);

private:
    // The warning an offset is worth, if any.
    static void warn(tools::SiteTimeKeeper::Offset offset, std::vector<std::string>& out);

    std::optional<tools::SiteTimeKeeper::Offset> m_shown;
    bool m_first = true;
};

}  // namespace sorvikan::cli
