#include "tools/site_time_keeper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "bidding/bid_rules.h"
#include "core/auc_item.h"
#include "core/velto_doc.h"

namespace sorvikan::tools {

namespace {

// How often the reservations are looked through for the next window: a reservation made
// meanwhile is still measured for well before its window opens.
constexpr std::int64_t kRescanSeconds = 5;
// A measurement this much earlier than the usual lead still counts for a window: windows close
// together share one.
constexpr std::int64_t kCoverSlackSeconds = 30;

}  // namespace

SiteTimeKeeper::SiteTimeKeeper(core::SiteTimeClock& clock, std::unique_ptr<TimePageSource> page,
                               std::shared_ptr<core::Clock> waitClock, Options options)
    : m_clock(clock),
      m_page(std::move(page)),
      m_waitClock(std::move(waitClock)),
      m_options(std::move(options)) {
    if (!m_options.measureOnCaller) m_thread = std::thread([this] { serve(); });
}

SiteTimeKeeper::~SiteTimeKeeper() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // A reading under way ends at once, and so does a wait between readings.
    m_page->cancel();
    m_waitClock->interrupt();
    if (m_thread.joinable()) m_thread.join();
}

std::optional<std::int64_t> SiteTimeKeeper::nextWindowOpening(const core::CVeltoDoc& doc,
                                                              std::int64_t after) {
    std::optional<std::int64_t> next;
    for (const core::AucItem* item : doc.auctions()) {
        if (item->BidPrice == 0 || item->isMarker() || !core::bidMayFire(item->BidValue) ||
            item->BidPrice < item->CurrentPrice)
            continue;
        const std::optional<std::int64_t> end = bidding::wholeSeconds(item->EndTime);
        if (!end) continue;
        const std::int64_t opens = *end - std::max(item->BidTime, 0);
        if (opens > after && (!next || opens < *next)) next = opens;
    }
    return next;
}

std::vector<SiteTimeKeeper::Report> SiteTimeKeeper::tick(const core::CVeltoDoc& doc) {
    // In the order things happened: measurements that ended before this tick, then steps of the
    // machine's clock found now (a measurement that a step overtook was not applied, see
    // measure), then a measurement this tick may have run to its end itself.
    std::vector<Report> reports = takeReports();
    for (core::SiteTimeClock::MachineStep& step : m_clock.takeSteps()) {
        Report report;
        report.occasion = Occasion::AfterStep;
        report.before = step.before;
        report.after = step.after;
        report.reading.verdict = SiteTimeReading::Verdict::Cancelled;
        report.step = std::move(step);
        reports.push_back(std::move(report));
        m_stepped = true;
    }
    if (const std::optional<Occasion> occasion = dueOccasion(doc)) {
        m_begun = true;
        m_lastStart = m_clock.machine().now();
        m_lastStartSite = bidding::wholeSeconds(m_clock.nowLocal());
        m_openingScannedAt.reset();
        request(*occasion);
    }
    for (Report& report : takeReports()) reports.push_back(std::move(report));
    return reports;
}

std::vector<SiteTimeKeeper::Report> SiteTimeKeeper::takeReports() {
    std::vector<Report> reports;
    std::lock_guard lock(m_mutex);
    reports.swap(m_reports);
    return reports;
}

bool SiteTimeKeeper::settled() const {
    std::lock_guard lock(m_mutex);
    return m_settled;
}

void SiteTimeKeeper::measureSoon() {
    std::lock_guard lock(m_mutex);
    m_asked = true;
}

std::optional<SiteTimeKeeper::Occasion> SiteTimeKeeper::dueOccasion(const core::CVeltoDoc& doc) {
    {
        std::lock_guard lock(m_mutex);
        if (m_busy) return std::nullopt;
        if (!m_begun) return Occasion::Start;
        if (std::exchange(m_stepped, false)) return Occasion::AfterStep;
        if (std::exchange(m_asked, false)) return Occasion::Asked;
    }
    if (m_options.dateCheck && m_options.dateCheck->takeAsk()) return Occasion::DateDisagrees;
    const core::Clock::TimePoint machineNow = m_clock.machine().now();
    // A machine clock set back meanwhile must not put the next measurement off by as much.
    if (machineNow - m_lastStart >= m_options.period || machineNow < m_lastStart)
        return Occasion::Periodic;

    const std::optional<std::int64_t> now = bidding::wholeSeconds(m_clock.nowLocal());
    if (!now) return std::nullopt;
    if (!m_openingScannedAt || *now - *m_openingScannedAt >= kRescanSeconds ||
        *now < *m_openingScannedAt) {
        // Windows that the last measurement was near enough to are done with.
        std::int64_t after = *now;
        if (m_lastStartSite)
            after = std::max(
                after, *m_lastStartSite + m_options.beforeWindow.count() + kCoverSlackSeconds);
        m_nextOpening = nextWindowOpening(doc, after);
        m_openingScannedAt = now;
    }
    if (m_nextOpening && *now >= *m_nextOpening - m_options.beforeWindow.count())
        return Occasion::BeforeWindow;
    return std::nullopt;
}

void SiteTimeKeeper::request(Occasion occasion) {
    {
        std::lock_guard lock(m_mutex);
        m_busy = true;
        if (!m_options.measureOnCaller) {
            m_pending = occasion;
            m_wake.notify_all();
            return;
        }
    }
    measure(occasion);
}

void SiteTimeKeeper::serve() {
    for (;;) {
        Occasion occasion;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_pending; });
            if (m_stopping) return;
            occasion = *m_pending;
            m_pending.reset();
        }
        measure(occasion);
    }
}

void SiteTimeKeeper::measure(Occasion occasion) {
    Report report;
    report.occasion = occasion;
    report.before = m_clock.trustedOffset();
    // The first reading already puts site time within a second or so: used at once (the first
    // tick waits for it), replaced by the measurement's result or taken back when that is not
    // trusted.
    bool provisional = false;
    const auto firstEstimate = [&](Offset estimate) {
        if (report.before) return;
        m_clock.setOffset(estimate);
        provisional = true;
        {
            std::lock_guard lock(m_mutex);
            m_settled = true;
        }
        if (m_options.onMeasured) m_options.onMeasured();
    };
    const std::uint64_t steps = m_clock.stepCount();
    report.reading = measureSiteTime(*m_page, *m_waitClock, m_options.meter, firstEstimate);
    if (m_clock.stepCount() != steps) {
        // The machine's clock was stepped while the page was read: the readings measured two
        // clocks. The step was followed and a new measurement follows it.
        report.reading.verdict = SiteTimeReading::Verdict::Cancelled;
    } else if (report.reading.trusted()) {
        m_clock.setOffset(report.reading.offset);
    } else if (provisional) {
        m_clock.forgetOffset();
    }
    report.after = m_clock.trustedOffset();
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
        m_settled = true;
        if (m_stopping) return;
        m_reports.push_back(std::move(report));
    }
    if (m_options.onMeasured) m_options.onMeasured();
}

}  // namespace sorvikan::tools
