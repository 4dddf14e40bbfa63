#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/person.h"
#include "core/text_table.h"
#include "list_test_support.h"
#include "net/session_client_factory.h"
#include "site/person_info_job.h"

namespace sorvikan::sim::testing::lists {
namespace {

using core::Person;

class SellerPagesTest : public ListSiteTest {
protected:
    // The base SetUp starts the site first, since the route needs its port. The factory keeps a
    // reference to the session; being declared later, it is destroyed first.
    void SetUp() override {
        ListSiteTest::SetUp();
        net::SessionOptions options;
        options.route.target = "127.0.0.1:" + std::to_string(site.port());
        options.route.domains = {config().siteDomain};
        options.waitTimeout = std::chrono::seconds(5);
        m_session =
            std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
        m_clients = std::make_shared<net::SessionClientFactory>(*m_session);
    }

    // The program's seller job against the stand-in, read into a fresh Person.
    std::unique_ptr<Person> refresh(const std::string& sellerId) {
        site::PersonInfoJob job(net::ConnectionInfo{m_clients, "taro", nullptr}, config(),
                                sellerId);
        auto person = std::make_unique<Person>(sellerId);
        // Starts at Running so each case shows the job replacing it with Done or Failed.
        person->PersonInfoValue = core::JobStatus::Running;
        EXPECT_TRUE(job.Start());
        // Wait gives false after twenty seconds without an end.
        EXPECT_TRUE(job.Wait(std::chrono::seconds(20))) << "the job hangs";
        site::applyPersonInfo(*person, job);
        return person;
    }

private:
    std::unique_ptr<net::InternetSession> m_session;
    std::shared_ptr<net::SessionClientFactory> m_clients;
};

TEST_F(SellerPagesTest, TheSellerJobReadsEveryKindOfSeller) {
    constexpr auto kNew = Person::kNewSeller;
    constexpr auto kUnknown = Person::kUnknownRatings;
    struct Case {
        const char* id;
        core::JobStatus value;
        int store;
        std::int32_t good, bad, total;
    };
    // kNewSeller fills all three counts for sellers without ratings; kUnknownRatings goes with
    // Failed where no rating summary can be read.
    const Case cases[] = {
        {"shop1", core::JobStatus::Done, 1, 120, 3, 123},  // a store; "詳細" after both counts
        {"alice", core::JobStatus::Done, 0, 5, 0, 5},      // no bad ratings: no "詳細" after them
        {"zero", core::JobStatus::Done, 0, 0, 2, 2},  // no good ratings: the "-" follows the count
        {"newbie", core::JobStatus::Done, 0, kNew, kNew, kNew},
        {"newstore", core::JobStatus::Done, 1, kNew, kNew, kNew},
        {"banned", core::JobStatus::Failed, 0, kUnknown, kUnknown,
         kUnknown},  // suspended: no rating link
        {"nobody", core::JobStatus::Failed, 0, kUnknown, kUnknown, kUnknown},  // no such seller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto person = refresh(c.id);
        EXPECT_EQ(person->PersonInfoValue, c.value) << core::cp932::toUtf8(person->PersonInfoMsg);
        EXPECT_EQ(person->IsStore, c.store);
        EXPECT_EQ(person->GoodRatings, c.good);
        EXPECT_EQ(person->BadRatings, c.bad);
        EXPECT_EQ(person->TotalRatings, c.total);
    }
    // The suspended account has a profile page, so its failure is the site's unreadable answer.
    EXPECT_EQ(refresh("banned")->PersonInfoMsg, std::string(core::text(core::TextId::BadResponse)));
}

TEST_F(SellerPagesTest, SuspendedAndUnknownSellersHaveNoRatingPage) {
    struct Case {
        const char* id;
        int status;
    };
    // The suspended account still answers 200; the unknown one 404.
    for (const Case& c : {Case{"banned", 200}, Case{"nobody", 404}}) {
        SCOPED_TRACE(c.id);
        auto result = site.get(config().ratingHost, std::string("/jp/show/rating?userID=") + c.id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // Pages are EUC-JP, converted before matching.
        const std::string page = account::eucToUtf8(result->body);
        EXPECT_FALSE(contains(page, "今までの総合評価"));
        EXPECT_FALSE(contains(page, "評価はまだありません"));
    }
}

}  // namespace
}  // namespace sorvikan::sim::testing::lists
