// The stand-in as a real network serves it: https with a certificate the program trusts only
// through its settings, a round trip on every answer and handshakes on new connections, and
// connections kept alive between requests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/memory_settings.h"
#include "core/site_config.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "sim/demo_catalogue.h"
#include "sim/page_families.h"
#include "sim/site_server.h"
#include "sim/test_certificates.h"

namespace sorvikan::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Millis = std::chrono::duration<double, std::milli>;

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sorvikan-network.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::string error;
        ASSERT_TRUE(
            writeTestCertificates(m_folder, standInHostNames(m_site.siteDomain), m_certs, error))
            << error;
        const WallMicros now = m_server.state().clock().now();
        m_server.setCatalogue(demoCatalogue(now, {}));
        registerPageFamilies(m_server);
        ASSERT_TRUE(m_server.start("127.0.0.1", 0, &error)) << error;
        ASSERT_TRUE(m_server.startTls(0, m_certs.certificate, m_certs.key, &error)) << error;
        // An auction that the plain item host serves itself (no redirection to a numbered one).
        m_server.state().access([&](SiteData& data) {
            for (const auto& [id, auction] : data.auctions)
                if (auction.serverNumber == 0 && !auction.endedAt(now)) m_auctionId = id;
        });
        ASSERT_FALSE(m_auctionId.empty());
    }
    void TearDown() override {
        m_server.stop();
        fs::remove_all(m_folder);
    }

    // The program's session as its settings make it; trustTestAuthority names the test CA.
    std::unique_ptr<net::InternetSession> session(bool trustTestAuthority) {
        core::MemorySettings settings;
        const std::string address = "127.0.0.1:";
        settings.setString(core::kSiteSection, "ConnectTo",
                           address + std::to_string(m_server.port()));
        settings.setString(core::kSiteSection, "SecureConnectTo",
                           address + std::to_string(m_server.tlsPort()));
        if (trustTestAuthority)
            settings.setString(core::kSiteSection, "CaFile", m_certs.authority.string());
        std::vector<std::string> problems;
        const core::SiteConfig site = core::loadSiteConfig(settings, &problems);
        EXPECT_TRUE(problems.empty());
        net::SessionOptions options = net::readSessionOptions(settings, site);
        options.waitTimeout = 10s;
        return std::make_unique<net::InternetSession>(options, fs::path(), nullptr);
    }

    std::string itemAddress(const char* scheme) const {
        return scheme + m_site.itemPageHost() + "/jp/auction/" + m_auctionId;
    }

    core::SiteConfig m_site;
    SiteServer m_server{m_site};
    fs::path m_folder;
    TestCertificates m_certs;
    std::string m_auctionId;
};

TEST_F(NetworkTest, HttpsThroughTheProgramsSessionWithTheAuthorityFromTheSettings) {
    auto trusting = session(true);
    net::HttpClient client(*trusting, "taro");
    ASSERT_TRUE(client.getUrl(itemAddress("https://"))) << client.errorText();
    EXPECT_EQ(client.status(), 200);
    EXPECT_EQ(client.finalAddress(), itemAddress("https://"));
    // While the site speaks https, the bid form posts there.
    const std::string form = "ACTION=\"https://" + m_site.itemPageHost() + "/jp/config/placebid";
    EXPECT_NE(client.body().find(form), std::string::npos);
    // Plain http still reaches the same site on its own port.
    ASSERT_TRUE(client.getUrl(itemAddress("http://"))) << client.errorText();
    EXPECT_EQ(client.status(), 200);

    // Without the test authority the certificate is refused.
    auto plain = session(false);
    net::HttpClient refusing(*plain, "taro");
    EXPECT_FALSE(refusing.getUrl(itemAddress("https://")));
    EXPECT_EQ(refusing.lastError().kind, net::HttpErrorKind::Connect);
}

TEST_F(NetworkTest, EveryAnswerTakesARoundTripAndANewConnectionMore) {
    constexpr auto kRoundTrip = 40ms;
    m_server.setLatency(kRoundTrip);
    auto trusting = session(true);
    struct Case {
        const char* scheme;
        int handshakeTrips;  // TCP, and TLS over https
    };
    for (Case c : {Case{"http://", 1}, Case{"https://", 2}}) {
        SCOPED_TRACE(c.scheme);
        net::HttpClient client(*trusting, "taro");
        const std::size_t connectionsBefore = m_server.connectionsAccepted();
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.getUrl(itemAddress(c.scheme))) << client.errorText();
        auto t1 = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.getUrl(itemAddress(c.scheme))) << client.errorText();
        auto t2 = std::chrono::steady_clock::now();
        // Lower bounds only: a busy machine can only add time.
        EXPECT_GE(Millis(t1 - t0).count(), Millis(kRoundTrip).count() * (1 + c.handshakeTrips));
        EXPECT_GE(Millis(t2 - t1).count(), Millis(kRoundTrip).count());
        // The second request went over the first one's connection, kept alive by the site.
        EXPECT_EQ(m_server.connectionsAccepted() - connectionsBefore, 1u);
    }
}

}  // namespace
}  // namespace sorvikan::sim
