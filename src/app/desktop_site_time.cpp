/*
 * Keeps the desktop program on the site's time. A SiteTimeKeeper measures the offset from the time
 * page. The main window's tick gate calls tick, which turns each report into the problem text,
 * status log lines and a refreshed header. The gate holds ticks back until the keeper has settled
 * or kFirstWait has passed since construction. The destructor removes the gate, because the gate
 * captures this.
 */
#include "app/desktop_site_time.h"

#include "core/clock.h"
#include "core/site_time_clock.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "tools/site_time_texts.h"
#include "ui/main_window.h"
#include "ui/panels/status_log.h"
#include "ui/qt_text.h"

namespace sorvikan::app {

namespace {

// Only the date check is set; every other option keeps the keeper's default.
tools::SiteTimeKeeper::Options keeperOptions(std::shared_ptr<tools::SiteDateCheck> dateCheck) {
    tools::SiteTimeKeeper::Options options;
    options.dateCheck = std::move(dateCheck);
    return options;
}

}  // namespace

DesktopSiteTime::DesktopSiteTime(ui::MainWindow& window, const core::CVeltoDoc& doc,
                                 core::SiteTimeClock& clock,
                                 std::unique_ptr<tools::TimePageSource> page,
                                 std::shared_ptr<ui::StatusLog> log,
                                 std::shared_ptr<tools::SiteDateCheck> dateCheck)
    : m_window(window),
      m_doc(doc),
      m_clock(clock),
      m_log(std::move(log)),
      m_keeper(std::make_unique<tools::SiteTimeKeeper>(clock, std::move(page),
                                                       std::make_shared<core::SystemClock>(),
                                                       keeperOptions(std::move(dateCheck)))),
      m_began(std::chrono::steady_clock::now()) {
    show();
    m_window.setTickGate([this] { return tick(); });
}

DesktopSiteTime::~DesktopSiteTime() {
    m_window.setTickGate({});
}

// With a trusted offset of +300 ms and the machine clock moved forward by 1000 ms, the new offset
// is −700 ms, so the site's time stays where it was.
void DesktopSiteTime::machineClockMoved(std::chrono::milliseconds moved) {
    // A clock that follows steps itself takes the move exactly as the machine's clock made it
    // (and only once, however much of it a look took as a step meanwhile).
    if (m_clock.followsSteps())
        m_clock.followMachineSet();
    else if (const auto offset = m_clock.trustedOffset())
        m_clock.setOffset(*offset - moved);
    // After either correction a fresh measurement is asked for, and the header shows the corrected
    // offset at once.
    m_keeper->measureSoon();
    show();
}

bool DesktopSiteTime::tick() {
    // Reports are handled in order, so the last non-step report of the tick decides m_problem.
    for (const tools::SiteTimeKeeper::Report& report : m_keeper->tick(m_doc)) {
        const std::string text = tools::siteTimeReportText(report);
        // The header's tip keeps saying why the last measurement was not believed (a step of
        // the machine's clock is no measurement).
        if (!report.step) {
            if (report.reading.trusted())
                m_problem.clear();
            else if (!text.empty())
                m_problem = text;
        }
        // Without a log, only m_problem is kept up to date.
        if (!m_log) continue;
        if (!text.empty()) m_log->append(net::activityLine(m_log->localNow(), {}, text, false));
        const std::string warning = tools::siteTimeWarningText(report.after);
        // The warning is logged only for a trusted reading, so a disbelieved reading never warns
        // about the offset.
        if (report.reading.trusted() && !warning.empty())
            m_log->append(net::activityLine(m_log->localNow(), {}, warning, false));
    }
    show();
    // True lets the tick through. With kFirstWait at 20 s, an unsettled keeper holds ticks back
    // for the first 20 s after construction, then lets them through regardless.
    return m_keeper->settled() || std::chrono::steady_clock::now() - m_began >= kFirstWait;
}

void DesktopSiteTime::show() {
    const std::optional<tools::SiteTimeKeeper::Offset> offset = m_clock.trustedOffset();
    const std::string warning = tools::siteTimeWarningText(offset);
    std::string tip = m_problem.empty() ? std::string() : m_problem + "\n";
    // A warning replaces the general explanation, and the last problem, when there is one, comes
    // first on its own line. The third argument marks the header as warning.
    tip += warning.empty() ? std::string(core::text(core::TextId::SiteTimeExplanation)) : warning;
    m_window.showSiteTime(ui::fromEngine(tools::siteTimeHeaderText(offset)), ui::fromEngine(tip),
                          !warning.empty());
}

}  // namespace sorvikan::app
