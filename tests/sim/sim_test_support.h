#pragma once

// A stand-in site on a free loopback port for one test, stopped when the test ends.

#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/site_config.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/page_fetch.h"
#include "sim/page_families.h"
#include "sim/site_server.h"

namespace sorvikan::sim::testing {

class RunningSite {
public:
    // With no data the site starts empty; tests put in what they need.
    explicit RunningSite(SiteData data = {}, core::SiteConfig site = {})
        : m_server(std::move(site)) {
        m_server.setCatalogue(std::move(data));
        registerPageFamilies(m_server);
        std::string error;
        m_started = m_server.start("127.0.0.1", 0, &error);
    }
    ~RunningSite() { m_server.stop(); }

    bool started() const { return m_started; }
    SiteServer& server() { return m_server; }
    int port() const { return m_server.port(); }

    // A client that talks to the stand-in with the given Host header.
    httplib::Result get(const std::string& host, const std::string& path) {
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(10, 0);
        return client.Get(path.c_str(), httplib::Headers{{"Host", host}});
    }
    httplib::Result post(const std::string& host, const std::string& path, const std::string& body,
                         const std::string& type = "application/x-www-form-urlencoded") {
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(10, 0);
        return client.Post(path.c_str(), httplib::Headers{{"Host", host}}, body, type.c_str());
    }

private:
    SiteServer m_server;
    bool m_started = false;
};

// A private scratch folder in the temporary folder, named after the test (mkdtemp); throws
// when none can be made. The caller removes it.
inline std::filesystem::path makeScratchFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder for " + name);
    return pattern;
}

// The programs' settings file for the folder: every site host goes to the running stand-in,
// the password key lives in the folder's "keys".
inline std::filesystem::path writeRoutedSettings(const std::filesystem::path& folder,
                                                 RunningSite& site) {
    const std::filesystem::path file = folder / "settings.ini";
    std::ofstream(file) << "[Site]\nConnectTo=127.0.0.1:" << site.port()
                        << "\n[Option]\nSecretKeyFolder=" << (folder / "keys").string() << "\n";
    return file;
}

// The first auction a plain bid can win (running, no reserve price, and without buy-now when
// asked), set to end on the site's next whole minute at least `leadSeconds` away: the site
// writes end times in minutes. Its id and end (µs on the site's clock).
struct MinuteAuction {
    std::string id;
    WallMicros end = 0;
};
inline MinuteAuction auctionEndingOnAMinute(RunningSite& site, int leadSeconds,
                                            bool withoutBuyNow = false) {
    MinuteAuction out;
    site.server().state().access([&](SiteData& data) {
        for (auto& [id, a] : data.auctions)
            if (!a.deleted && !a.closedEarly && a.reservePrice == 0 &&
                !(withoutBuyNow && a.buyNowPrice != 0) && out.id.empty())
                out.id = id;
        const WallMicros minute = 60 * kMicrosPerSecond;
        out.end =
            ((site.server().state().clock().now() + leadSeconds * kMicrosPerSecond) / minute + 1) *
            minute;
        data.findAuction(out.id)->endTime = out.end;
    });
    return out;
}

// The site's hosts with "ConnectTo" set to the running stand-in.
inline core::SiteConfig routedSiteConfig(RunningSite& site) {
    core::SiteConfig config = site.server().site();
    config.connectTo = core::HostPort{"127.0.0.1", site.port()};
    return config;
}

// Session options that route every host of the configuration (and the stand-in's outside
// picture host) to it, with a short wait so that a fault fails a test quickly.
inline net::SessionOptions routedSessionOptions(
    const core::SiteConfig& config, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    net::SessionOptions options;
    options.route = net::siteRoute(config);
    options.route.hosts.push_back(std::string(SiteServer::kOutsidePictureHost));
    options.waitTimeout = wait;
    return options;
}

// The program's own HTTP client, routed to the stand-in the way the "ConnectTo" setting does.
class EngineClient {
public:
    EngineClient(RunningSite& site, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        net::SessionOptions options = routedSessionOptions(routedSiteConfig(site), wait);
        options.exchangeTimeout = std::chrono::seconds(20);
        m_session =
            std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
        m_client = std::make_unique<net::HttpClient>(*m_session, "tester");
    }

    net::HttpClient& client() { return *m_client; }

    // A page as code page 932 text, as the program's jobs fetch it.
    bool getText(const std::string& host, const std::string& object, std::string& text,
                 std::string& error) {
        return net::fetchTextByGet(*m_client, host, object, 80, text, error);
    }
    bool getBytes(const std::string& address, std::string& bytes, std::string& error) {
        return net::fetchBytesByAddress(*m_client, address, bytes, error);
    }

private:
    std::unique_ptr<net::InternetSession> m_session;
    std::unique_ptr<net::HttpClient> m_client;
};

}  // namespace sorvikan::sim::testing
