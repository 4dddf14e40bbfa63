#pragma once

// The one HTTP session of a process: the settings every client uses, the cookie handling and
// the traffic dump. The front end makes it at start-up and hands it to every job's client; it
// must outlive them.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/traffic_dump.h"

using CURLSH = void;

namespace sorvikan::core {
class Settings;
struct SiteConfig;
}  // namespace sorvikan::core

namespace sorvikan::net {

class ClientPool;
class CookieJar;

// Sends every connection for the site's hosts to one address while the requests keep the
// site's host names (the stand-in site, a test server).
struct ConnectRoute {
    // "host:port", "[v6]:port"; empty for no routing.
    std::string target;
    // Where https connections go instead, when not empty.
    std::string secureTarget;
    // A host equal to one of these or ending in "." followed by one is routed.
    std::vector<std::string> domains;
    // Hosts routed by exact name.
    std::vector<std::string> hosts;

    bool routes(std::string_view host) const;
    // The address a routed connection goes to.
    const std::string& targetFor(bool secure) const {
        return secure && !secureTarget.empty() ? secureTarget : target;
    }
};

struct SessionOptions {
    // The whole text is the agent name, so the site receives the prefix as part of the value.
    std::string userAgent = "User-Agent: Sorvikan/2.8";
    // Longest wait for any single step (connecting, the answer, each piece of the body).
    std::chrono::milliseconds waitTimeout{30000};
    // Longest time for one whole exchange.
    std::chrono::milliseconds exchangeTimeout{120000};
    // On: the program keeps cookies per user in its own store; off: one cookie engine shared by
    // every client of the session.
    bool multiLogon = true;
    // Dump every exchange to files.
    bool debugLogFile = false;
    ConnectRoute route;
    // Certificate authorities for https; empty for libcurl's default store. Read from
    // "Site"/"CaFile", for tests against a stand-in with a certificate of their own.
    std::string caFile;
    // Largest answer body kept for a page, and for a picture; a longer answer fails the
    // exchange, so a server cannot make the program take all the memory there is.
    std::size_t maxPageBytes = kDefaultMaxPageMB << 20;
    std::size_t maxPictureBytes = kDefaultMaxPictureMB << 20;

    static constexpr std::size_t kDefaultMaxPageMB = 32;
    static constexpr std::size_t kDefaultMaxPictureMB = 8;
    // What the settings may raise either cap to.
    static constexpr std::size_t kLargestCapMB = 1024;
};

// Every host of the site's roles, the item-page servers included, goes to the site's
// "ConnectTo" address when one is set.
ConnectRoute siteRoute(const core::SiteConfig& site);

// "Option"/"MultiLogon" (on unless stored as 0), "Option"/"DebugLogFile", the body caps
// "Option"/"MaxPageMB" and "Option"/"MaxPictureMB" (in MB; a value outside 1 to 1024 keeps the
// default), the site's route and "Site"/"CaFile".
SessionOptions readSessionOptions(const core::Settings& settings, const core::SiteConfig& site);

class InternetSession {
public:
    // With multiLogon on, cookies go to the process's jar (which must outlive the session;
    // nullptr keeps no cookies at all); off, the session shares one libcurl cookie engine
    // between its clients.
    InternetSession(SessionOptions options, std::filesystem::path dumpFolder, CookieJar* cookieJar);
    ~InternetSession();
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    const SessionOptions& options() const { return m_options; }
    bool multiLogon() const { return m_options.multiLogon; }
    // The jar the clients use, nullptr with multiLogon off.
    CookieJar* cookieJar() const { return m_options.multiLogon ? m_cookieJar : nullptr; }
    // The cookie engine shared by the clients when multiLogon is off, else nullptr.
    CURLSH* cookieShare() const;
    TrafficDump& dump() { return m_dump; }
    // The clients lent to jobs, with their live connections.
    ClientPool& clients() { return *m_pool; }

private:
    struct CookieShare;

    SessionOptions m_options;
    TrafficDump m_dump;
    CookieJar* m_cookieJar;
    std::unique_ptr<CookieShare> m_share;
    // Last, so that its clients are closed while the cookie engine and libcurl still stand.
    std::unique_ptr<ClientPool> m_pool;
};

}  // namespace sorvikan::net
