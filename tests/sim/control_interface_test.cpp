/*
 * Drives the simulated site's control interface over HTTP and checks each command's effect in
 * later control answers and on the rendered item page. call and post send GET and POST requests
 * under /_control/ to a host that names no site page, and wrap the result in an Answer. readPage
 * fetches an item page through EngineClient and parses it with readItemPage, so a control change
 * can be confirmed the way a page reader would see it. Each test builds its own RunningSite, so no
 * state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "item_reading.h"
#include "sim/demo_catalogue.h"
#include "sim_test_support.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

namespace sorvikan::sim {
namespace {

using nlohmann::json;
using testing::EngineClient;
using testing::RunningSite;

// Answer keeps both the parsed body and the raw text, so failures can print the raw answer and
// password checks can search it byte for byte.
struct Answer {
    int status = 0;
    json body;
    std::string raw;
};

// When no response arrived the Answer stays at status 0 with a null body. Parsing runs without
// exceptions, so a body that is not JSON becomes a discarded value rather than aborting the test.
Answer toAnswer(const httplib::Result& result) {
    Answer a;
    if (!result) return a;
    a.status = result->status;
    a.raw = result->body;
    a.body = json::parse(result->body, nullptr, false);
    return a;
}

Answer call(RunningSite& site, const std::string& command) {
    return toAnswer(site.get("control.anywhere", "/_control/" + command));
}

Answer post(RunningSite& site, const std::string& command, const std::string& body = "") {
    return toAnswer(
        site.post("control.anywhere", "/_control/" + command, body, "application/json"));
}

// EXPECT_TRUE rather than ASSERT_TRUE lets the helper return a value; a failed fetch still reports
// its error and hands an empty text to the reader.
testing::ItemReading readPage(RunningSite& site, const std::string& id) {
    EngineClient client(site);
    std::string text, error;
    EXPECT_TRUE(client.getText("page.auctions.sorvikan.test", "/jp/auction/" + id, text, error))
        << error;
    return testing::readItemPage(text);
}

// Walks one auction through creation, a partial update, deletion, lookup and removal, checking
// that each step leaves the untouched fields as they were.
TEST(ControlInterfaceTest, AuctionsAreMadeAndChangedRelativeToNow) {
    RunningSite site;
    Answer made =
        post(site, "auction",
             R"({"id":"c1","title":"制御で作った商品","seller":"ctl_seller","currentPrice":5000,)"
             R"("startPrice":100,"bidCount":4,"highestBidder":"someone","endsInSeconds":600})");
    ASSERT_EQ(made.status, 200) << made.raw;
    EXPECT_TRUE(made.body["created"].get<bool>());
    EXPECT_FALSE(made.body["auction"]["ended"].get<bool>());

    testing::ItemReading r = readPage(site, "c1");
    ASSERT_TRUE(r.sellerMarker);
    EXPECT_EQ(r.title, sj("制御で作った商品"_sj));
    EXPECT_EQ(r.currentPrice, 5000);
    // The seller named in the request has no seller record, so the page falls back to the reading
    // that the item page tests also expect for a new seller.
    EXPECT_EQ(r.sellerRating, 0x80000000u) << "an unknown seller shows as new";

    // Moving the end into the past ends the auction; other fields stay.
    Answer changed = post(site, "auction", R"({"id":"c1","endsInSeconds":-5})");
    ASSERT_EQ(changed.status, 200) << changed.raw;
    // Posting an id that already exists reports created false and applies only the fields given;
    // highestBidder and currentPrice below still hold their first values.
    EXPECT_FALSE(changed.body["created"].get<bool>());
    r = readPage(site, "c1");
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.highestBidder, "someone");
    EXPECT_EQ(r.currentPrice, 5000);

    ASSERT_EQ(post(site, "auction", R"({"id":"c1","deleted":true})").status, 200);
    // A deleted auction keeps its record: the page shows the deleted text while the control lookup
    // below still returns the title. Only auction/remove drops it from the list.
    EXPECT_TRUE(readPage(site, "c1").deletedText);

    Answer one = call(site, "auction?id=c1");
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.body["auction"]["title"], "制御で作った商品");
    EXPECT_EQ(call(site, "auction?id=nosuch").status, 404);
    ASSERT_EQ(post(site, "auction/remove", R"({"id":"c1"})").status, 200);
    EXPECT_EQ(call(site, "auctions").body["auctions"].size(), 0u);
}

// Each malformed request must be refused with its status and leave the auction list byte-identical
// to the snapshot taken before any of them.
TEST(ControlInterfaceTest, BadRequestsChangeNothing) {
    RunningSite site(demoCatalogue(SiteClock().now(), {}));
    const std::string before = call(site, "auctions").raw;
    struct Case {
        const char* command;
        const char* body;
        int status;
    };
    const Case cases[] = {
        {"auction", "{broken", 400},
        {"auction", R"({"title":"no id"})", 400},
        {"auction", R"({"id":"../../etc"})", 400},
        {"auction", R"({"id":"s1000000001","currentPrice":"lots"})", 400},
        {"auction", R"({"id":"s1000000001","currentPrice":-1})", 400},
        {"auction", R"({"id":"s1000000001","endsInSeconds":1e300})", 400},
        {"auction", R"({"id":"s1000000001","pictures":["/i/a\"onload=x.jpg"]})", 400},
        {"auction", R"({"id":"s1000000001","payment":["cash"]})", 400},
        {"auction", R"({"id":"s1000000001","seller":"has space"})", 400},
        {"seller", R"({"id":""})", 400},
        {"user", R"({"id":"u1"})", 400},
        {"clock", R"({"shiftSeconds":"soon"})", 400},
        {"no/such/command", "{}", 404},
    };
    for (const auto& c : cases) {
        Answer a = post(site, c.command, c.body);
        EXPECT_EQ(a.status, c.status) << c.command << " " << c.body;
        // The default of true means an answer with no "ok" field fails this check, so every
        // refusal has to carry ok false explicitly.
        EXPECT_FALSE(a.body.value("ok", true)) << a.raw;
    }
    // Comparing raw text instead of parsed JSON also catches a change in field order or
    // formatting.
    EXPECT_EQ(call(site, "auctions").raw, before);
}

// The password must be stored on the user, yet appear neither in the create answer nor in the
// users or state listings.
TEST(ControlInterfaceTest, PasswordsGoInAndNeverComeOut) {
    RunningSite site;
    const std::string secret = "pw-Zq81-never-shown";
    Answer made = post(site, "user", R"({"id":"ctl_user","password":")" + secret + R"("})");
    ASSERT_EQ(made.status, 200) << made.raw;
    EXPECT_EQ(made.raw.find(secret), std::string::npos);
    for (const char* command : {"users", "state"}) {
        EXPECT_EQ(call(site, command).raw.find(secret), std::string::npos);
    }
    // Reads the stored value straight from SiteData under the state's access lock, since no
    // control answer is allowed to show it.
    const bool stored = site.server().state().access([&](const SiteData& d) {
        return d.findUser("ctl_user") && d.findUser("ctl_user")->password == secret;
    });
    EXPECT_TRUE(stored);
    ASSERT_EQ(post(site, "user", R"({"id":"ctl_user","remove":true})").status, 200);
    EXPECT_EQ(call(site, "users").body["users"].size(), 0u);
}

// Three bids are recorded directly on the state, one of them for a different auction, so that the
// bids listing can be filtered by auction and by sequence.
TEST(ControlInterfaceTest, RecordedBidsCarryTheirArrivalTimes) {
    RunningSite site;
    SiteState& state = site.server().state();
    for (int amount : {1000, 1200, 1500}) {
        state.access([&](SiteData& d) {
            RecordedBid& bid = d.recordBid(state.clock().now(), state.clock().monotonicNow());
            bid.auctionId = amount == 1200 ? "other" : "b1";
            bid.userId = "bidder";
            bid.amount = amount;
            bid.stage = "place";
            bid.accepted = true;
        });
    }
    Answer all = call(site, "bids");
    ASSERT_EQ(all.body["bids"].size(), 3u);
    const json& first = all.body["bids"][0];
    // 1.6e9 seconds in microseconds is a lower bound showing the arrival time is a real wall-clock
    // reading, not zero or a monotonic count.
    EXPECT_GT(first["arrivalWallMicros"].get<long long>(), 1'600'000'000LL * 1'000'000);
    EXPECT_LE(first["arrivalMonoMicros"].get<long long>(),
              all.body["bids"][2]["arrivalMonoMicros"].get<long long>());
    EXPECT_EQ(call(site, "bids?auction=b1").body["bids"].size(), 2u);
    // since excludes the sequence it names: starting after the first bid leaves the second and
    // third, which gives 2.
    Answer later = call(site, "bids?since=" + std::to_string(first["sequence"].get<long long>()));
    EXPECT_EQ(later.body["bids"].size(), 2u);
    // A since value that is not a number is refused rather than read as zero.
    EXPECT_EQ(call(site, "bids?since=x").status, 400);
    ASSERT_EQ(post(site, "bids/clear").status, 200);
    EXPECT_EQ(call(site, "bids").body["bids"].size(), 0u);
}

// Changes auctions, the clock offset and the fault rules, then checks that reset restores the
// catalogue count, a zero offset and no faults.
TEST(ControlInterfaceTest, ResetReturnsToTheCatalogue) {
    SiteData data = demoCatalogue(SiteClock().now(), {});
    const std::size_t auctions = data.auctions.size();
    RunningSite site(std::move(data));
    ASSERT_EQ(post(site, "auction", R"({"id":"extra1"})").status, 200);
    ASSERT_EQ(post(site, "auction", R"({"id":"s1000000001","deleted":true})").status, 200);
    ASSERT_EQ(post(site, "clock", R"({"shiftSeconds":3600})").status, 200);
    ASSERT_EQ(post(site, "fault", R"({"path":"/x","kind":"drop"})").status, 200);
    EXPECT_EQ(call(site, "auctions").body["auctions"].size(), auctions + 1);

    ASSERT_EQ(post(site, "reset").status, 200);
    Answer state = call(site, "state");
    EXPECT_EQ(state.body["auctions"], auctions);
    EXPECT_EQ(state.body["clockOffsetMicros"], 0);
    EXPECT_EQ(state.body["faults"].size(), 0u);
    // Every call above came on a connection of its own, this one too; a reset keeps the count.
    EXPECT_EQ(state.body["connections"], 7u);
    // The demo auction that was marked deleted before the reset is readable again with its seller
    // marker.
    EXPECT_TRUE(readPage(site, "s1000000001").sellerMarker);
}

}  // namespace
}  // namespace sorvikan::sim
