/*
 * Builds the session's settings and its shared cookie engine on top of libcurl. readSessionOptions
 * reads the options, including the route that siteRoute derives from the site's hosts. The session
 * constructor then starts libcurl, creates the locked cookie share only when multiLogon is off,
 * and makes the client pool last. The destructor undoes these steps in reverse: pool, share, then
 * libcurl's global cleanup.
 */
#include "net/internet_session.h"

#include <curl/curl.h>

#include <mutex>

#include "core/ascii_text.h"
#include "core/settings.h"
#include "core/site_addresses.h"
#include "core/site_config.h"
#include "net/client_pool.h"

namespace sorvikan::net {
// Clients run on their own threads, so libcurl must lock the shared cookie engine; it asks for
// a lock per kind of shared data.
struct InternetSession::CookieShare {
    CURLSH* handle = nullptr;
    // There is one mutex per kind of libcurl lock data, and the modulo in lock and unlock keeps
    // any index inside the array.
    std::mutex locks[CURL_LOCK_DATA_LAST];

    CookieShare() {
        handle = curl_share_init();
        // When the share cannot be made, handle stays null, and cookieShare() then returns nullptr
        // as if no share existed.
        if (!handle) return;
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &CookieShare::lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlock);
        // The callbacks receive this object's address, so it must stay where it is: copying is
        // deleted and the session holds it through a unique_ptr.
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~CookieShare() {
        if (handle) curl_share_cleanup(handle);
    }
    CookieShare(const CookieShare&) = delete;
    CookieShare& operator=(const CookieShare&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CookieShare*>(self)->locks[data % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CookieShare*>(self)->locks[data % CURL_LOCK_DATA_LAST].unlock();
    }
};

bool ConnectRoute::routes(std::string_view host) const {
    // Without a target nothing is routed, whatever the lists hold.
    if (target.empty() || host.empty()) return false;
    for (const std::string& h : hosts)
        if (core::equalsNoCase(host, h)) return true;
    for (const std::string& d : domains) {
        if (d.empty()) continue;
        if (core::equalsNoCase(host, d)) return true;
        if (host.size() > d.size() && host[host.size() - d.size() - 1] == '.' &&
            core::equalsNoCase(host.substr(host.size() - d.size()), d))
            return true;
    }
    return false;
}

ConnectRoute siteRoute(const core::SiteConfig& site) {
    ConnectRoute route;
    if (!site.connectTo) return route;
    route.target = site.connectTo->text();
    if (site.secureConnectTo) route.secureTarget = site.secureConnectTo->text();
    // The numbered item-page servers have no fixed names; they all lie below the top host.
    route.domains = {site.siteDomain, site.siteTopHost};
    route.hosts = {site.loginHost,  site.myStatusHost, site.sellerListHost,
                   site.ratingHost, site.portalHost,   site.productServerHost};
    if (auto time = core::splitAddress(site.timePageUrl)) route.hosts.push_back(time->host);
    return route;
}

SessionOptions readSessionOptions(const core::Settings& settings, const core::SiteConfig& site) {
    SessionOptions options;
    options.multiLogon = settings.getInt("Option", "MultiLogon", 1) != 0;
    options.debugLogFile = settings.getInt("Option", "DebugLogFile", 0) != 0;
    auto cap = [&](const char* key, std::size_t defaultMB) -> std::size_t {
        const int mb = settings.getInt("Option", key, static_cast<int>(defaultMB));
        const bool usable =
            mb >= 1 && static_cast<std::size_t>(mb) <= SessionOptions::kLargestCapMB;
        // A stored 64 gives 64 << 20 bytes, while 0, a negative value or 2000 falls back to the
        // default before the shift.
        return (usable ? static_cast<std::size_t>(mb) : defaultMB) << 20;
    };
    options.maxPageBytes = cap("MaxPageMB", SessionOptions::kDefaultMaxPageMB);
    options.maxPictureBytes = cap("MaxPictureMB", SessionOptions::kDefaultMaxPictureMB);
    options.route = siteRoute(site);
    options.caFile = settings.getString(core::kSiteSection, "CaFile", "");
    return options;
}

InternetSession::InternetSession(SessionOptions options, std::filesystem::path dumpFolder,
                                 CookieJar* cookieJar)
    : m_options(std::move(options)),
      m_dump(std::move(dumpFolder), m_options.debugLogFile),
      m_cookieJar(cookieJar) {
    // Reference-counted and thread-safe in the libcurl we build against; pairs with the
    // cleanup in the destructor.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!m_options.multiLogon) m_share = std::make_unique<CookieShare>();
    m_pool = std::make_unique<ClientPool>(*this);
}

InternetSession::~InternetSession() {
    m_pool.reset();
    m_share.reset();
    curl_global_cleanup();
}

CURLSH* InternetSession::cookieShare() const {
    return m_share ? m_share->handle : nullptr;
}

}  // namespace sorvikan::net
