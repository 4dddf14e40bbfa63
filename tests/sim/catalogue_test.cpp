/*
 * Tests how site data is loaded and saved. It covers the example catalogue file, the refusal of
 * damaged catalogues with a reason and no change to the data, and the range of auctions in the
 * demo catalogue. It also checks the state file's round trip, which keeps bids but leaves
 * passwords out, and StateFileWriter writing changes made through SiteState. TempFolder gives each
 * test its own folder under the system temp directory and removes it on destruction.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/atomic_file.h"
#include "sim/demo_catalogue.h"
#include "sim/site_json.h"
#include "sim/state_file.h"

namespace sorvikan::sim {
namespace {

using nlohmann::json;

// The catalogue's end times are offsets from the time it is loaded at, so a fixed kNow makes them
// exact.
constexpr WallMicros kNow = 1'700'000'000LL * kMicrosPerSecond;

// The folder name uses the process id and a counter, so folders differ within one run and between
// runs that happen at the same time.
class TempFolder {
public:
    TempFolder() {
        m_path = std::filesystem::temp_directory_path() /
                 ("sim_catalogue_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count));
        std::filesystem::create_directories(m_path);
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
};

// Written in binary so the bytes reach the file exactly as given, including the invalid UTF-8
// case.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CatalogueTest, ExampleFileLoads) {
    SiteData data;
    std::string error;
    ASSERT_TRUE(loadCatalogueFile(std::string(SORVIKAN_SIM_DATA) + "/example_catalogue.json", kNow,
                                  data, error))
        << error;
    ASSERT_EQ(data.auctions.size(), 2u);
    const Auction& a = data.auctions.at("e100000001");
    // The example gives this auction an end 900 seconds after the load time.
    EXPECT_EQ(a.endTime, kNow + 900 * kMicrosPerSecond);
    EXPECT_EQ(a.paymentMethods, unsigned(kPayEBank | kPayMufg));
    EXPECT_EQ(a.serverNumber, 2);
    EXPECT_EQ(a.log.size(), 2u);
    EXPECT_EQ(a.log.front().kind, BidLogEntry::Kind::Start);
    EXPECT_EQ(a.maxBids.at("someone_else"), 16000);
    const Auction& b = data.auctions.at("e100000002");
    EXPECT_FALSE(b.autoExtension);
    EXPECT_EQ(b.descriptionAnchor, DescriptionAnchor::SellerQuestions);
    EXPECT_TRUE(data.sellers.at("example_store").isStore);
    EXPECT_TRUE(data.sellers.at("example_newcomer").isNew);
    EXPECT_EQ(data.users.at("example_buyer").password, "change-me-before-use");
}

TEST(CatalogueTest, DamagedCataloguesAreRefusedWithAReason) {
    // The cases cover empty and cut-off JSON, wrong top-level types, a missing, repeated or
    // space-holding id, a price beyond 32-bit range, a quantity of 0, an unknown log kind, a
    // negative highest amount, a non-http picture address, fields of the wrong type and a title
    // that is not valid UTF-8.
    const char* cases[] = {
        "",
        "{\"auctions\": [",
        "[]",
        R"({"auctions": {}})",
        R"({"auctions": [{"title": "no id"}]})",
        R"({"auctions": [{"id": "a1"}, {"id": "a1"}]})",
        R"({"auctions": [{"id": "a b"}]})",
        R"({"auctions": [{"id": "a1", "currentPrice": 3000000000}]})",
        R"({"auctions": [{"id": "a1", "quantity": 0}]})",
        R"({"auctions": [{"id": "a1", "log": [{"kind": "explode"}]}]})",
        R"({"auctions": [{"id": "a1", "maxBids": {"x": -1}}]})",
        R"x({"auctions": [{"id": "a1", "pictures": ["javascript:alert(1)"]}]})x",
        R"({"sellers": [{"id": "s1", "store": "yes"}]})",
        R"({"users": [{"id": "u1", "password": 5}]})",
        "{\"auctions\": [{\"id\": \"a1\", \"title\": \"\xff\xfe\"}]}",
    };
    for (const char* text : cases) {
        TempFolder folder;
        write(folder.file("c.json"), text);
        SiteData data;
        // A marker value proves that a refused load leaves the data untouched.
        data.latestVersion = "untouched";
        std::string error;
        EXPECT_FALSE(loadCatalogueFile(folder.file("c.json").string(), kNow, data, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(data.latestVersion, "untouched") << text;
    }
    SiteData data;
    std::string error;
    // A file that cannot be opened is also refused with a reason.
    EXPECT_FALSE(loadCatalogueFile("/nonexistent/catalogue.json", kNow, data, error));
    EXPECT_FALSE(error.empty());
}

TEST(CatalogueTest, DemoCatalogueHasWhatTheDemosNeed) {
    SiteData demo = demoCatalogue(kNow, {{kDemoUser1, "given"}});
    EXPECT_GE(demo.auctions.size(), 45u);
    EXPECT_EQ(demo.users.at(kDemoUser1).password, "given");
    // Without a password from the settings nobody can sign in as the other account.
    EXPECT_GE(demo.users.at(kDemoUser2).password.size(), 16u);
    EXPECT_NE(demoCatalogue(kNow, {}).users.at(kDemoUser2).password,
              demo.users.at(kDemoUser2).password);
    int stores = 0, newcomers = 0;
    for (const auto& [id, seller] : demo.sellers) {
        stores += seller.isStore;
        newcomers += seller.isNew;
    }
    EXPECT_GE(stores, 1);
    EXPECT_GE(newcomers, 1);
    // Each count must reach at least one, so the demo always has numbered servers, buy-now,
    // reserve, deleted, won, unsold, ending-soon and outside-picture auctions.
    int numbered = 0, buyNow = 0, reserve = 0, deleted = 0, won = 0, unsold = 0, soon = 0,
        outside = 0;
    for (const auto& [id, a] : demo.auctions) {
        EXPECT_TRUE(isAuctionId(id));
        numbered += a.serverNumber != 0;
        buyNow += a.buyNowPrice > 0;
        reserve += a.reservePrice > 0;
        deleted += a.deleted;
        won += a.endedAt(kNow) && !a.winner().empty();
        unsold += a.endedAt(kNow) && !a.deleted && a.winner().empty();
        soon += !a.endedAt(kNow) && a.endTime - kNow < 10 * 60 * kMicrosPerSecond;
        for (const auto& p : a.pictures) outside += p.starts_with("http://");
    }
    for (int count : {numbered, buyNow, reserve, deleted, won, unsold, soon, outside})
        EXPECT_GT(count, 0);
}

TEST(CatalogueTest, StateFileKeepsBidsButNoPasswords) {
    TempFolder folder;
    SiteData data = demoCatalogue(kNow, {{kDemoUser1, "secret-Pw-123"}});
    Auction& a = data.auctions.begin()->second;
    a.currentPrice = 77777;
    a.highestBidder = kDemoUser1;
    data.watchLists[kDemoUser1] = {a.id};
    // The 42 passed here comes back as the bid's arrivalMono after the round trip.
    RecordedBid& bid = data.recordBid(kNow, 42);
    bid.auctionId = a.id;
    bid.userId = kDemoUser1;
    bid.amount = 77777;
    std::string error;
    ASSERT_TRUE(saveStateFile(folder.file("state.json"), data, error)) << error;

    std::string text;
    ASSERT_TRUE(core::readWholeFile(folder.file("state.json"), text, error));
    // The password must not appear anywhere in the saved text.
    EXPECT_EQ(text.find("secret-Pw-123"), std::string::npos);

    // Passwords come from the freshly built catalogue; the state file is loaded over it and
    // supplies only the changed state.
    SiteData fresh = demoCatalogue(kNow, {{kDemoUser1, "secret-Pw-123"}});
    ASSERT_TRUE(loadStateFile(folder.file("state.json"), kNow, fresh, error)) << error;
    EXPECT_EQ(fresh.auctions.at(a.id).currentPrice, 77777);
    // End times are compared in whole seconds.
    EXPECT_EQ(fresh.auctions.at(a.id).endTime / kMicrosPerSecond, a.endTime / kMicrosPerSecond);
    EXPECT_EQ(fresh.watchLists.at(kDemoUser1), std::vector<std::string>{a.id});
    ASSERT_EQ(fresh.bids.size(), 1u);
    EXPECT_EQ(fresh.bids[0].arrivalMono, 42);
    EXPECT_EQ(fresh.nextBidSequence, data.nextBidSequence);
    EXPECT_EQ(fresh.users.at(kDemoUser1).password, "secret-Pw-123");

    // A damaged file is refused and leaves the state as it was; a missing one is no error.
    write(folder.file("bad.json"), "{\"format\": 1, \"auctions\": [{\"id\": 5}]}");
    SiteData kept = fresh;
    EXPECT_FALSE(loadStateFile(folder.file("bad.json"), kNow, kept, error));
    EXPECT_EQ(kept.auctions.size(), fresh.auctions.size());
    // A missing state file is not an error and leaves the data as it is.
    EXPECT_TRUE(loadStateFile(folder.file("missing.json"), kNow, kept, error));
}

TEST(CatalogueTest, StateWriterFollowsChanges) {
    TempFolder folder;
    SiteState state;
    state.replace(demoCatalogue(kNow, {}));
    StateFileWriter writer(state, folder.file("state.json"));
    state.access([](SiteData& d) { d.auctions.begin()->second.currentPrice = 4242; });
    std::string error;
    // flush writes the change made through state.access; stop then ends the writer before the
    // folder is removed.
    ASSERT_TRUE(writer.flush(&error)) << error;
    SiteData read;
    ASSERT_TRUE(loadStateFile(folder.file("state.json"), kNow, read, error)) << error;
    EXPECT_EQ(read.auctions.begin()->second.currentPrice, 4242);
    writer.stop();
}

}  // namespace
}  // namespace sorvikan::sim
