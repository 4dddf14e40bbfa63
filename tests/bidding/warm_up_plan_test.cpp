/*
 * Checks WarmUpPlan, which is fed reserved items with the times their bids fire and yields the
 * item-page addresses to open beforehand, one per host, with the number of clients to prepare.
 * Expected addresses are rebuilt with itemPageUrl from the first item on each host. The second
 * case checks when a plan is due to be rebuilt.
 */
#include "bidding/warm_up_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/auc_item.h"
#include "core/site_addresses.h"

namespace sorvikan::bidding {
namespace {

// Only differences from this value matter; each item fires at kNow plus firesIn.
constexpr std::int64_t kNow = 1'000'000;

// Server 0 is the plain item host; status and marker default to a bid that may fire.
struct Reserved {
    std::string id;
    std::int64_t firesIn;
    std::int32_t server = 0;
    core::BidStatus status = core::BidStatus::None;
    core::ItemMarker marker = core::ItemMarker::None;
};

TEST(WarmUpPlan, OpensTheHostsOfBidsDueSoonOncePerHost) {
    const core::SiteConfig site;
    struct Case {
        const char* what;
        std::vector<Reserved> items;
        std::vector<int> servers;  // the hosts warmed: 0 the plain item host, N page server N
        std::size_t clients;
    };
    const Case cases[] = {
        {"none near", {{"a", 31}, {"b", 300}}, {}, 0},
        {"inside the window, on its edges", {{"a", 30, 2}, {"b", 3, 2}}, {0, 2}, 1},
        {"too close: the bid needs the clients now", {{"a", 2, 2}, {"b", 0}}, {}, 0},
        {"one address per host, each page server once",
         {{"a", 10, 2}, {"b", 20, 5}, {"c", 25, 2}, {"d", 12}},
         {0, 2, 5},
         1},
        {"bids due together need as many clients",
         {{"a", 10}, {"b", 10}, {"c", 10}, {"d", 11}},
         {0},
         3},
        {"a bid that cannot fire, and a marker, need nothing",
         {{"a", 10, 2, core::BidStatus::Placed},
          {"b", 10, 3, core::BidStatus::Running},
          {"c", 10, 4, core::BidStatus::None, core::ItemMarker::Head}},
         {},
         0},
        {"a failed bid may fire again", {{"a", 10, 2, core::BidStatus::Failed}}, {0, 2}, 1},
    };
    for (const Case& c : cases) {
        WarmUpPlan plan(site, kNow);
        for (const Reserved& r : c.items) {
            core::AucItem item(core::AucItemCreation(r.id, 0), nullptr, nullptr);
            item.BidPrice = 1000;
            item.ServerNumber = r.server;
            item.BidValue = r.status;
            item.MarkerKind = r.marker;
            plan.consider(item, kNow + r.firesIn);
        }
        std::vector<std::string> expected;
        // Host 0 takes the first item in the list, any server; page server N takes the first item
        // on N, in the order of servers.
        for (int server : c.servers) {
            std::string id;
            for (const Reserved& r : c.items)
                if (id.empty() && (server == 0 || r.server == server)) id = r.id;
            expected.push_back(core::itemPageUrl(site, id, server));
        }
        EXPECT_EQ(plan.addresses(), expected) << c.what;
        EXPECT_EQ(plan.empty(), expected.empty()) << c.what;
        // With bids firing at 10, 10, 10 and 11 s, clients(10) is 3; the other cases with any bid
        // give 1.
        EXPECT_EQ(plan.clients(10), c.clients) << c.what;
    }
}

TEST(WarmUpPlan, IsRenewedEveryFewSecondsAndAfterTheClockWentBack) {
    const std::int64_t last = kNow;
    // With no last time a plan is always due; after one it is due again at kRenewSeconds, not a
    // second before, and at once if the clock reads before the last time.
    EXPECT_TRUE(WarmUpPlan::due(kNow, nullptr));
    EXPECT_FALSE(WarmUpPlan::due(kNow + WarmUpPlan::kRenewSeconds - 1, &last));
    EXPECT_TRUE(WarmUpPlan::due(kNow + WarmUpPlan::kRenewSeconds, &last));
    EXPECT_TRUE(WarmUpPlan::due(kNow - 60, &last));
}

}  // namespace
}  // namespace sorvikan::bidding
