#pragma once

// The stand-in site's HTTP server: one loopback listener that plays every host of the site,
// told apart by the Host header. Page families register their pages per host role; the control
// interface answers under "/_control/" on any host; armed faults strike before a page runs.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/site_config.h"
#include "sim/fault_injector.h"
#include "sim/site_state.h"

namespace sorvikan::sim {

// The parts the site plays. Picture hosts carry the item pictures: one inside the site's
// domain, one outside it. The search host answers searches over all running auctions; it is a
// host of its own below the top host, so a search address is recognised as a page of the site.
enum class HostRole {
    SiteTop,
    ItemPage,  // the plain item-page host and every numbered one
    Login,
    MyStatus,
    SellerList,
    Rating,
    Portal,
    TimePage,
    Product,
    Picture,
    OutsidePicture,
    Search,
    Unknown,
};

enum class Method { Get, Post };

struct PageRequest {
    const httplib::Request& http;
    HostRole role = HostRole::Unknown;
    // The Host header's name, lower case, without a port.
    std::string host;
    // For the item-page host: N of a numbered server, 0 for the plain one.
    int serverNumber = 0;
    SiteState& state;
    const core::SiteConfig& site;
    // The site also listens for https: the bid forms post there, as a real site's do.
    bool secureForms = false;

    // "https://" for a form that carries a bid when the site speaks https, else "http://".
    std::string formScheme() const { return secureForms ? "https://" : "http://"; }

    // A query or form parameter as httplib decoded it; empty when absent.
    std::string param(const std::string& name) const;
    // A cookie of the request; empty when absent.
    std::string cookie(std::string_view name) const;
};

using PageHandler = std::function<void(const PageRequest&, httplib::Response&)>;

class SiteServer {
public:
    // Host names under which pictures are served; both answer on the one listener.
    std::string pictureHost() const { return "img." + m_site.siteTopHost; }
    static constexpr std::string_view kOutsidePictureHost = "pics.outside-gallery.test";
    std::string searchHost() const { return "search." + m_site.siteTopHost; }

    explicit SiteServer(core::SiteConfig site);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Registers a page: path is exact, or a prefix when it ends in "*". A later registration
    // of the same role, method and path replaces the earlier one.
    void addPage(HostRole role, Method method, std::string path, PageHandler handler);

    // Listens on bindAddress:port (0 picks a free port) and serves on a background thread.
    // False with a reason in error when the address cannot be bound.
    bool start(const std::string& bindAddress, int port, std::string* error = nullptr);
    // After start: serves the same pages over https on bindAddress:port as well (0 picks a free
    // port), with the certificate and key in PEM files. False with a reason in error when the
    // files do not make a certificate or the address cannot be bound.
    bool startTls(int port, const std::string& certFile, const std::string& keyFile,
                  std::string* error = nullptr);
    // Stops listening, lets held requests go and waits for the serving threads. Idempotent.
    void stop();
    bool running() const { return m_running.load(); }
    int port() const { return m_port; }
    // The https port; 0 when the site speaks only http.
    int tlsPort() const { return m_tlsPort.load(); }
    const std::string& bindAddress() const { return m_bindAddress; }

    // A network's round trip: every answer is delayed by one round trip (half before the page
    // runs, as the request travels, half after), and the first answer on a new connection by
    // one more for the TCP handshake and, over https, one more for the TLS handshake. Zero (the
    // default) answers at once. The control interface is never delayed.
    void setLatency(std::chrono::milliseconds roundTrip) { m_latencyMs = roundTrip.count(); }
    std::chrono::milliseconds latency() const { return std::chrono::milliseconds(m_latencyMs); }
    // Connections taken since the start, http and https together: how well clients keep theirs.
    std::size_t connectionsAccepted() const { return m_connections.load(); }
    // Of those, the https ones.
    std::size_t secureConnectionsAccepted() const { return m_secureConnections.load(); }

    const core::SiteConfig& site() const { return m_site; }
    SiteState& state() { return m_state; }
    // The starting point a reset returns to; setting it also replaces the current state.
    void setCatalogue(SiteData data);
    SiteData catalogue() const;
    // Back to the catalogue: its auctions and users, no sessions, no bids, no faults, the real
    // clock.
    void reset();
    FaultInjector& faults() { return m_faults; }

    // The role a Host header value plays; serverNumber receives N of a numbered item host.
    HostRole roleOf(std::string_view hostHeader, int* serverNumber = nullptr) const;

    // Runs after every change the control interface makes (the state file writer hooks in).
    void setChangeListener(std::function<void()> listener);
    void notifyChanged();

private:
    struct Route {
        HostRole role;
        Method method;
        std::string path;
        PageHandler handler;
    };
    class Listener;
    class TlsListener;
    class ConnectionQueue;

    // Routes every page of the site to serve() and sets the limits a real server has.
    void configure(httplib::Server& server, bool tls);
    void serve(Method method, const httplib::Request& request, httplib::Response& response,
               bool tls);
    bool applyFault(const FaultRule& rule, const httplib::Request& request,
                    httplib::Response& response);
    // A copy, so a page registered while requests run cannot pull the handler away.
    PageHandler findRoute(HostRole role, Method method, std::string_view path) const;

    core::SiteConfig m_site;
    SiteState m_state;
    FaultInjector m_faults;
    std::unique_ptr<Listener> m_server;
    std::thread m_thread;
    std::unique_ptr<TlsListener> m_tlsServer;
    std::thread m_tlsThread;
    std::atomic<bool> m_running{false};
    std::atomic<long long> m_latencyMs{0};
    std::atomic<std::size_t> m_connections{0};
    std::atomic<std::size_t> m_secureConnections{0};
    int m_port = 0;
    std::atomic<int> m_tlsPort{0};
    std::string m_bindAddress;
    mutable std::mutex m_catalogueMutex;
    SiteData m_catalogue;
    mutable std::mutex m_routesMutex;
    std::vector<Route> m_routes;
    std::mutex m_listenerMutex;
    std::function<void()> m_changeListener;
};

}  // namespace sorvikan::sim
