/*
 * Drives fetchItemPage with a stub request function that records each host asked and answers from
 * a per-case table, so the order of hosts and the outcome are checked without a network. With a
 * known server number, the numbered host is asked first, and the plain host is asked only after a
 * failure. A cancel ends the attempt at once. The result carries a status, the server number kept
 * or learned, and the page prefix built from it.
 */
#include "core/item_page_fetch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace sorvikan::core {
namespace {

TEST(FetchItemPage, NumberedServerFirstThenPlainHost) {
    constexpr std::string_view kPlain = "page.auctions.sorvikan.test";
    constexpr std::string_view kNumbered = "page5.auctions.sorvikan.test";
    const std::string kPlainPrefix = "http://page.auctions.sorvikan.test/jp/auction/";
    // Empty URLs: failed and cancelled answers carry no page address.
    const PageRequestResult failed{FetchStatus::Failed, {}};
    const PageRequestResult cancelled{FetchStatus::Cancelled, {}};
    const PageRequestResult plainServed{FetchStatus::Succeeded,
                                        "http://page.auctions.sorvikan.test/jp/auction/x1"};
    // A final URL on a page9 host means the plain host passed the request on, and 9 is the number
    // the fetch learns from it.
    const PageRequestResult redirectedTo9{FetchStatus::Succeeded,
                                          "http://page9.auctions.sorvikan.test/jp/auction/x1"};

    struct Case {
        std::string_view name;
        int serverNumber;
        std::map<std::string_view, PageRequestResult> answers;  // by host
        std::vector<std::string_view> expectedHosts;
        FetchStatus status;
        int learnedServer;
        std::string prefix;
    };
    // A numbered host that serves keeps its own number, whatever URL it returns. Once the plain
    // host is asked, the number comes only from the plain host's final URL, so it drops to 0 when
    // that URL names no numbered server or the plain host fails. A cancel on the numbered host
    // keeps 5 and its prefix and asks nothing more.
    const Case cases[] = {
        {"plain only",
         0,
         {{kPlain, plainServed}},
         {kPlain},
         FetchStatus::Succeeded,
         0,
         kPlainPrefix},
        {"plain redirects to a numbered server",
         0,
         {{kPlain, redirectedTo9}},
         {kPlain},
         FetchStatus::Succeeded,
         9,
         "http://page9.auctions.sorvikan.test/jp/auction/"},
        {"numbered serves",
         5,
         {{kNumbered, {FetchStatus::Succeeded, "http://other/"}}},
         {kNumbered},
         FetchStatus::Succeeded,
         5,
         "http://page5.auctions.sorvikan.test/jp/auction/"},
        {"numbered cancelled stops",
         5,
         {{kNumbered, cancelled}, {kPlain, plainServed}},
         {kNumbered},
         FetchStatus::Cancelled,
         5,
         "http://page5.auctions.sorvikan.test/jp/auction/"},
        {"numbered fails, plain learns again",
         5,
         {{kNumbered, failed}, {kPlain, redirectedTo9}},
         {kNumbered, kPlain},
         FetchStatus::Succeeded,
         9,
         "http://page9.auctions.sorvikan.test/jp/auction/"},
        {"numbered fails, plain teaches nothing",
         5,
         {{kNumbered, failed}, {kPlain, plainServed}},
         {kNumbered, kPlain},
         FetchStatus::Succeeded,
         0,
         kPlainPrefix},
        {"both fail",
         5,
         {{kNumbered, failed}, {kPlain, failed}},
         {kNumbered, kPlain},
         FetchStatus::Failed,
         0,
         kPlainPrefix},
        {"plain cancelled",
         0,
         {{kPlain, cancelled}},
         {kPlain},
         FetchStatus::Cancelled,
         0,
         kPlainPrefix},
    };
    // The default SiteConfig yields the host names and prefixes the table expects for item x1.
    const SiteConfig site;
    for (const Case& c : cases) {
        std::vector<std::string> hosts;
        auto fetch = fetchItemPage(
            site, "x1", c.serverNumber, [&](const std::string& host, const std::string& object) {
                hosts.push_back(host);
                // Every host is asked for the same object path, built from the item ID alone.
                EXPECT_EQ(object, "/jp/auction/x1");
                auto it = c.answers.find(host);
                // A host missing from the table gets a default-built result, and the host-order
                // check then fails.
                return it != c.answers.end() ? it->second : PageRequestResult{};
            });
        EXPECT_EQ(std::vector<std::string>(c.expectedHosts.begin(), c.expectedHosts.end()), hosts)
            << c.name;
        EXPECT_EQ(fetch.status, c.status) << c.name;
        EXPECT_EQ(fetch.serverNumber, c.learnedServer) << c.name;
        EXPECT_EQ(fetch.pagePrefix, c.prefix) << c.name;
    }
}

}  // namespace
}  // namespace sorvikan::core
