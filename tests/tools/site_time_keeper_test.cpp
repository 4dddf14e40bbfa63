#include "tools/site_time_keeper.h"

#include <gtest/gtest.h>

#include "bidding/bid_rules.h"
#include "core/auc_item.h"
#include "core/clock_pair.h"
#include "core/velto_doc.h"
#include "fake_site_time_page.h"

namespace sorvikan::tools {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using Occasion = SiteTimeKeeper::Occasion;
using TimePoint = core::Clock::TimePoint;
using Verdict = SiteTimeReading::Verdict;

// The keeper on a fake machine clock, measuring on the caller's thread: a tick each machine
// second, every measurement it made noted with the machine time it began.
class SiteTimeKeeperTest : public ::testing::Test {
protected:
    SiteTimeKeeperTest()
        : machine(std::make_shared<core::FakeClock>(TimePoint(1'800'000'000s) + 300ms)),
          site(machine, ownPair()),
          dateCheck(std::make_shared<SiteDateCheck>(
              std::shared_ptr<const core::Clock>(std::shared_ptr<void>(), &site))) {
        auto owned = std::make_unique<testing::SiteTimePage>(*machine, 30s, 4ms);
        page = owned.get();
        SiteTimeKeeper::Options options;
        options.measureOnCaller = true;
        options.dateCheck = dateCheck;
        keeper = std::make_unique<SiteTimeKeeper>(site, std::move(owned), machine, options);
    }
    std::unique_ptr<core::ClockPair> ownPair() {
        auto owned = std::make_unique<core::FakeClockPair>(machine);
        pair = owned.get();
        return owned;
    }

    // A reservation whose window opens `in` from now on the site's clock, and lasts a minute.
    void reserveOpeningIn(seconds in) {
        core::AucItem* item =
            doc.insertAuction(doc.createAuction({"a" + std::to_string(++m_items)}));
        const std::time_t opens = system_clock::to_time_t(site.now() + in);
        item->EndTime = core::OleDate::fromTimeT(opens + 60);
        item->CurrentPrice = 1000;
        item->setReservation(60, 5000);
    }

    // Ticks once a machine second (a measurement takes machine time too) for `span`.
    void tickFor(seconds span) {
        const TimePoint until = machine->now() + span;
        while (machine->now() < until) {
            const TimePoint at = machine->now();
            for (SiteTimeKeeper::Report& report : keeper->tick(doc)) {
                made.push_back({report.occasion, at});
                reports.push_back(std::move(report));
            }
            machine->set(floor<seconds>(std::max(machine->now(), at)) + 1s + 5ms);
        }
    }
    std::vector<Occasion> occasions() const {
        std::vector<Occasion> out;
        for (const auto& m : made) out.push_back(m.occasion);
        return out;
    }

    struct Made {
        Occasion occasion;
        TimePoint at;
    };
    std::shared_ptr<core::FakeClock> machine;
    // Steps the machine's clock without time passing.
    core::FakeClockPair* pair = nullptr;
    core::SiteTimeClock site;
    std::shared_ptr<SiteDateCheck> dateCheck;
    testing::SiteTimePage* page = nullptr;
    std::unique_ptr<SiteTimeKeeper> keeper;
    core::CVeltoDoc doc;
    std::vector<Made> made;
    std::vector<SiteTimeKeeper::Report> reports;

private:
    int m_items = 0;
};

TEST_F(SiteTimeKeeperTest, MeasuresAtTheStartAndEveryTenMinutes) {
    EXPECT_FALSE(keeper->settled());
    tickFor(25min);
    EXPECT_TRUE(keeper->settled());
    ASSERT_EQ(occasions(),
              (std::vector<Occasion>{Occasion::Start, Occasion::Periodic, Occasion::Periodic}));
    for (std::size_t i = 1; i < made.size(); ++i) {
        EXPECT_GE(made[i].at - made[i - 1].at, 10min);
        EXPECT_LE(made[i].at - made[i - 1].at, 10min + 1s);
    }
    EXPECT_LE(abs(site.offset() - duration_cast<microseconds>(30s)), 30ms);
    EXPECT_FALSE(reports[0].before.has_value());
    EXPECT_TRUE(reports[0].after.has_value());
}

TEST_F(SiteTimeKeeperTest, MeasuresAboutAMinuteBeforeEachWindowOnce) {
    tickFor(3s);  // the start's measurement: site time is known from here
    made.clear();
    // Two windows close together take one measurement; one far behind them its own.
    reserveOpeningIn(3min);
    reserveOpeningIn(3min + 20s);
    reserveOpeningIn(6min);
    const TimePoint siteStart = site.now();
    tickFor(7min);
    ASSERT_EQ(occasions(), (std::vector<Occasion>{Occasion::BeforeWindow, Occasion::BeforeWindow}));
    const auto before = [&](const Made& m, seconds opensIn) {
        return siteStart + opensIn - (m.at + site.offset());
    };
    EXPECT_GE(before(made[0], 3min), 59s);
    EXPECT_LE(before(made[0], 3min), 61s);
    EXPECT_GE(before(made[1], 6min), 59s);
    EXPECT_LE(before(made[1], 6min), 61s);
}

TEST_F(SiteTimeKeeperTest, AReservationMadeInsideTheLastMinuteIsMeasuredWithinSeconds) {
    tickFor(5min);
    made.clear();
    reserveOpeningIn(30s);
    tickFor(6s);
    EXPECT_EQ(occasions(), std::vector<Occasion>{Occasion::BeforeWindow});
}

TEST_F(SiteTimeKeeperTest, AnUntrustedMeasurementKeepsTheLastTrustedOffset) {
    struct Case {
        const char* what;
        std::function<void(testing::SiteTimePage&)> spoil;
        Verdict verdict;
    } cases[] = {
        {"the page fails", [](testing::SiteTimePage& p) { p.failing = true; }, Verdict::Failed},
        {"the page lies by hours", [](testing::SiteTimePage& p) { p.offset = 5h; }, Verdict::Wild},
        {"the page disagrees with the Date headers",
         [](testing::SiteTimePage& p) {
             p.offset = 50s;
             p.dateSkew = -20s;
         },
         Verdict::DateDisagrees},
    };
    tickFor(3s);
    const auto trusted = site.offset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(*page);
        reports.clear();
        keeper->measureSoon();
        tickFor(2s);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].occasion, Occasion::Asked);
        EXPECT_EQ(reports[0].reading.verdict, c.verdict);
        EXPECT_EQ(reports[0].before, trusted);
        EXPECT_EQ(reports[0].after, trusted);
        EXPECT_EQ(site.offset(), trusted);
        page->failing = false;
        page->offset = 30s;
        page->dateSkew = 0s;
    }
}

TEST_F(SiteTimeKeeperTest, AStepOfTheMachinesClockIsToldAndMeasuredAgainAtOnce) {
    tickFor(3s);
    reports.clear();
    made.clear();
    const auto trusted = *site.trustedOffset();
    // The machine's clock is set 45 s back; the site's clock goes on as it did.
    pair->step(-45s);
    page->offset += 45s;
    tickFor(2s);
    ASSERT_EQ(reports.size(), 2u);
    // First what the clock did at once, then the measurement it asked for.
    ASSERT_TRUE(reports[0].step.has_value());
    EXPECT_EQ(reports[0].step->step, -45s);
    EXPECT_EQ(reports[0].before, trusted);
    EXPECT_EQ(reports[0].after, trusted + duration_cast<microseconds>(45s));
    EXPECT_EQ(reports[1].occasion, Occasion::AfterStep);
    EXPECT_FALSE(reports[1].step.has_value());
    EXPECT_TRUE(reports[1].reading.trusted());
    EXPECT_LE(abs(site.offset() - duration_cast<microseconds>(75s)), 30ms);
}

TEST_F(SiteTimeKeeperTest, AMeasurementOvertakenByAStepIsNotAppliedAndIsMadeAgain) {
    tickFor(3s);
    const int readings = page->fetches;
    reports.clear();
    // Right after the last reading of the next measurement, before its result is applied: all
    // of it measured the machine's clock as it was.
    int seen = 0;
    page->afterAnswer = [&] {
        if (++seen != readings) return;
        pair->step(-45s);
        page->offset += 45s;
    };
    keeper->measureSoon();
    tickFor(3s);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].occasion, Occasion::Asked);
    EXPECT_EQ(reports[0].reading.verdict, Verdict::Cancelled);
    ASSERT_TRUE(reports[1].step.has_value());
    EXPECT_EQ(reports[2].occasion, Occasion::AfterStep);
    EXPECT_TRUE(reports[2].reading.trusted());
    EXPECT_LE(abs(site.offset() - duration_cast<microseconds>(75s)), 30ms);
}

TEST_F(SiteTimeKeeperTest, ADisagreeingDateHeaderAsksForAMeasurement) {
    tickFor(3s);
    made.clear();
    // The site's clock was set meanwhile: its answers say so.
    page->offset = 40s;
    dateCheck->answered(testing::utcText(machine->now() + 40s, "%a, %d %b %Y %H:%M:%S GMT"), 5ms);
    tickFor(2s);
    EXPECT_EQ(occasions(), std::vector<Occasion>{Occasion::DateDisagrees});
    EXPECT_LE(abs(site.offset() - duration_cast<microseconds>(40s)), 30ms);
}

TEST_F(SiteTimeKeeperTest, WithNothingEverTrustedSiteTimeStaysTheMachines) {
    // The first reading fails, or a later one after the first had already been put to use.
    for (const int failAt : {1, 3}) {
        SCOPED_TRACE(failAt);
        auto owned = std::make_unique<testing::SiteTimePage>(*machine, 30s, 4ms);
        owned->failAt = failAt;
        SiteTimeKeeper::Options options;
        options.measureOnCaller = true;
        keeper.reset();
        // The keeper's end interrupts its waiting clock, the shared fake here: taken back.
        machine->sleepUntil(machine->now());
        keeper = std::make_unique<SiteTimeKeeper>(site, std::move(owned), machine, options);
        reports.clear();
        tickFor(2s);
        EXPECT_TRUE(keeper->settled());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].reading.verdict, Verdict::Failed);
        EXPECT_FALSE(reports[0].after.has_value());
        EXPECT_FALSE(site.trustedOffset().has_value());
        EXPECT_EQ(site.now(), machine->now());
    }
}

}  // namespace
}  // namespace sorvikan::tools
