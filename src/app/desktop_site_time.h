#pragma once

// The desktop program on the site's time: the site's offset measured at the start, every ten
// minutes and a minute before each bid window, shown beside the clock in the main window's
// header, with a warning there (and in the processing-status window) when the machine's clock
// is more than a second off. The first bids wait at most a few seconds for the first reading.
// A step of the machine's clock is told in the status window.

#include <chrono>
#include <memory>
#include <string>

#include "core/site_config.h"
#include "tools/site_date_check.h"
#include "tools/site_time_keeper.h"

namespace sorvikan::core {
class CVeltoDoc;
class SiteTimeClock;
}  // namespace sorvikan::core
namespace sorvikan::ui {
class MainWindow;
class StatusLog;
}  // namespace sorvikan::ui

namespace sorvikan::app {

class DesktopSiteTime {
public:
    // How long the first ticks wait for the site's time before bidding on the machine's clock.
    static constexpr std::chrono::seconds kFirstWait{20};
    // A time page slower than this is not waited for.
    static constexpr std::chrono::seconds kTimePageTimeout{10};

    // window, doc and clock must outlive this object; the log may be none. The page is read on
    // a thread of the keeper's own. The date check, when given, is the one the jobs hand the
    // answers' Date headers to.
    DesktopSiteTime(ui::MainWindow& window, const core::CVeltoDoc& doc, core::SiteTimeClock& clock,
                    std::unique_ptr<tools::TimePageSource> page, std::shared_ptr<ui::StatusLog> log,
                    std::shared_ptr<tools::SiteDateCheck> dateCheck = {});
    ~DesktopSiteTime();
    DesktopSiteTime(const DesktopSiteTime&) = delete;
    DesktopSiteTime& operator=(const DesktopSiteTime&) = delete;

    // The user set the machine's clock (clock synchronisation), moving it by `moved`: the site's
    // time stays where it was, and is measured again at once.
    void machineClockMoved(std::chrono::milliseconds moved);

private:
    bool tick();
    void show();

    ui::MainWindow& m_window;
    const core::CVeltoDoc& m_doc;
    core::SiteTimeClock& m_clock;
    std::shared_ptr<ui::StatusLog> m_log;
    std::unique_ptr<tools::SiteTimeKeeper> m_keeper;
    std::chrono::steady_clock::time_point m_began;
    // Why the last measurement was not believed (CP932); empty after a believed one.
    std::string m_problem;
};

}  // namespace sorvikan::app
