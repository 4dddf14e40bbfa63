#include "sim/site_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/site_addresses.h"
#include "sim/control_interface.h"
#include "sim/site_page.h"

namespace sorvikan::sim {

namespace {

// A connection holds its worker for as long as it is kept alive, where a real site's server
// keeps idle connections at no cost to new ones: enough for a hundred bids due together, each
// holding its connections while it waits for its second, besides the program's other jobs.
constexpr std::size_t kWorkerThreads = 512;
// Keep-alive as a common web server keeps it: an idle connection is closed after five seconds,
// and any connection after a hundred requests.
constexpr time_t kKeepAliveSeconds = 5;
constexpr std::size_t kKeepAliveRequests = 100;

// Set by the task that takes a new connection and cleared by its first request: httplib serves
// a whole connection, every request on it, inside one task on one worker thread.
thread_local bool t_freshConnection = false;

// Sleeps on leaving the scope: the half of a round trip the answer spends on its way back.
class DelayOnExit {
public:
    explicit DelayOnExit(std::chrono::microseconds delay) : m_delay(delay) {}
    ~DelayOnExit() {
        if (m_delay.count() > 0) std::this_thread::sleep_for(m_delay);
    }
    DelayOnExit(const DelayOnExit&) = delete;
    DelayOnExit& operator=(const DelayOnExit&) = delete;

private:
    std::chrono::microseconds m_delay;
};
constexpr int kListenBacklog = 1024;
// Bodies larger than this are refused; no form of the site comes near it.
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return lowerAscii(a) == lowerAscii(b);
}

// "name:port" or "[v6]:port" without the port, lower case.
std::string hostName(std::string_view header) {
    if (header.starts_with('[')) {
        auto close = header.find(']');
        return lowerAscii(
            header.substr(0, close == std::string_view::npos ? header.size() : close + 1));
    }
    auto colon = header.find(':');
    return lowerAscii(header.substr(0, colon));
}

bool pathMatches(std::string_view pattern, std::string_view path) {
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return path.starts_with(pattern);
    }
    return path == pattern;
}

// Calls visit(fd, local port, peer address, peer port) for every connected TCP socket of the
// process; httplib does not hand its sockets out, and the addresses tell them apart from every
// other descriptor. visit returns false to stop.
template <typename Visit>
void forEachConnectedSocket(Visit visit) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        int localPortOf = 0, peerPort = 0;
        if (peer.ss_family == AF_INET) {
            auto* p = reinterpret_cast<sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &p->sin_addr, text, sizeof text);
            peerPort = ntohs(p->sin_port);
            localPortOf = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            auto* p = reinterpret_cast<sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &p->sin6_addr, text, sizeof text);
            peerPort = ntohs(p->sin6_port);
            localPortOf = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
        } else {
            continue;
        }
        if (!visit(int(fd), localPortOf, std::string_view(text), peerPort)) break;
    }
    closedir(dir);
}

// Finds the accepted socket that carries this request and shuts it, so the client sees the
// connection end without a byte of answer.
void shutConnection(const httplib::Request& request, int localPort) {
    forEachConnectedSocket([&](int fd, int localPortOf, std::string_view peer, int peerPort) {
        if (localPortOf != localPort || peerPort != request.remote_port ||
            request.remote_addr != peer)
            return true;
        // A reset rather than an orderly close: the client must not mistake it for an empty
        // answer that ended normally.
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        shutdown(fd, SHUT_RDWR);
        return false;
    });
}

// Ends the connections the server accepted on the port that sit idle between requests, as a
// server going down closes its kept-alive connections; httplib would otherwise hold each
// serving thread until the connection's keep-alive time ran out.
void shutIdleConnections(int localPort) {
    if (localPort <= 0) return;
    forEachConnectedSocket([&](int fd, int localPortOf, std::string_view, int) {
        if (localPortOf == localPort) shutdown(fd, SHUT_RDWR);
        return true;
    });
}

}  // namespace

// httplib keeps the listening socket to itself; the listener reaches it to raise the backlog.
class SiteServer::Listener : public httplib::Server {
public:
    int listeningSocket() const { return svr_sock_; }
};

class SiteServer::TlsListener : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    int listeningSocket() const { return svr_sock_; }
};

// The worker pool, marking the task of each new connection so that its first request is known.
class SiteServer::ConnectionQueue : public httplib::TaskQueue {
public:
    ConnectionQueue(std::size_t threads, std::atomic<std::size_t>& count,
                    std::atomic<std::size_t>* kindCount)
        : m_pool(threads), m_count(count), m_kindCount(kindCount) {}
    void enqueue(std::function<void()> serveConnection) override {
        ++m_count;
        if (m_kindCount) ++*m_kindCount;
        m_pool.enqueue([serveConnection = std::move(serveConnection)] {
            t_freshConnection = true;
            serveConnection();
            t_freshConnection = false;
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::atomic<std::size_t>& m_count;
    std::atomic<std::size_t>* m_kindCount;
};

namespace {

// Binds to bindAddress:port (0: any free port); the port bound, 0 on failure.
int bindListener(httplib::Server& server, const std::string& bindAddress, int port,
                 int listeningSocket(const httplib::Server&)) {
    int bound = port;
    if (port == 0) {
        bound = server.bind_to_any_port(bindAddress);
        if (bound < 0) bound = 0;
    } else if (!server.bind_to_port(bindAddress, port)) {
        bound = 0;
    }
    // Linux lets a second listen() on a listening socket change its backlog.
    if (bound > 0) ::listen(listeningSocket(server), kListenBacklog);
    return bound;
}

// Serves on a thread of its own, returned once the server runs: httplib forgets a stop that
// comes before its loop has begun, and the loop would then never end.
std::thread startListening(httplib::Server& server) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&server, ended] {
        server.listen_after_bind();
        ended->store(true);
    });
    while (!server.is_running() && !ended->load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return thread;
}

}  // namespace

std::string PageRequest::param(const std::string& name) const {
    return http.has_param(name) ? http.get_param_value(name) : std::string();
}

std::string PageRequest::cookie(std::string_view name) const {
    for (std::size_t i = 0, n = http.get_header_value_count("Cookie"); i < n; ++i) {
        // get_header_value returns a copy; the views below point into this one.
        const std::string line = http.get_header_value("Cookie", i);
        std::string_view rest = line;
        while (!rest.empty()) {
            auto semi = rest.find(';');
            std::string_view pair = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
            auto eq = pair.find('=');
            if (eq != std::string_view::npos && pair.substr(0, eq) == name)
                return std::string(pair.substr(eq + 1));
        }
    }
    return {};
}

SiteServer::SiteServer(core::SiteConfig site) : m_site(std::move(site)) {}

SiteServer::~SiteServer() {
    stop();
}

void SiteServer::addPage(HostRole role, Method method, std::string path, PageHandler handler) {
    if (path.empty()) path = "/";
    std::lock_guard lock(m_routesMutex);
    for (auto& route : m_routes) {
        if (route.role == role && route.method == method && route.path == path) {
            route.handler = std::move(handler);
            return;
        }
    }
    m_routes.push_back(Route{role, method, std::move(path), std::move(handler)});
}

PageHandler SiteServer::findRoute(HostRole role, Method method, std::string_view path) const {
    std::lock_guard lock(m_routesMutex);
    const Route* best = nullptr;
    for (const auto& route : m_routes) {
        if (route.role != role || route.method != method || !pathMatches(route.path, path))
            continue;
        // An exact path beats a prefix, a longer prefix a shorter one.
        if (!best || route.path.back() != '*' ||
            (best->path.back() == '*' && route.path.size() > best->path.size()))
            best = &route;
        if (route.path.back() != '*') break;
    }
    return best ? best->handler : PageHandler();
}

HostRole SiteServer::roleOf(std::string_view hostHeader, int* serverNumber) const {
    if (serverNumber) *serverNumber = 0;
    const std::string host = hostName(hostHeader);
    const std::string itemTail = "." + lowerAscii(m_site.siteTopHost);
    if (host.starts_with("page") && host.ends_with(itemTail)) {
        std::string_view label =
            std::string_view(host).substr(4, host.size() - 4 - itemTail.size());
        if (label.empty()) return HostRole::ItemPage;
        if (label.size() <= 6 &&
            std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            if (serverNumber) *serverNumber = std::atoi(std::string(label).c_str());
            return HostRole::ItemPage;
        }
    }
    std::string timeHost;
    if (auto parts = core::splitAddress(m_site.timePageUrl)) timeHost = parts->host;
    const std::pair<const std::string*, HostRole> named[] = {
        {&m_site.loginHost, HostRole::Login},
        {&m_site.myStatusHost, HostRole::MyStatus},
        {&m_site.sellerListHost, HostRole::SellerList},
        {&m_site.ratingHost, HostRole::Rating},
        {&m_site.portalHost, HostRole::Portal},
        {&m_site.productServerHost, HostRole::Product},
        {&timeHost, HostRole::TimePage},
        {&m_site.siteTopHost, HostRole::SiteTop},
    };
    for (const auto& [name, role] : named)
        if (equalsNoCase(host, *name)) return role;
    if (equalsNoCase(host, pictureHost())) return HostRole::Picture;
    if (equalsNoCase(host, searchHost())) return HostRole::Search;
    if (equalsNoCase(host, kOutsidePictureHost)) return HostRole::OutsidePicture;
    return HostRole::Unknown;
}

void SiteServer::setCatalogue(SiteData data) {
    {
        std::lock_guard lock(m_catalogueMutex);
        m_catalogue = data;
    }
    m_state.replace(std::move(data));
}

SiteData SiteServer::catalogue() const {
    std::lock_guard lock(m_catalogueMutex);
    return m_catalogue;
}

void SiteServer::reset() {
    m_faults.clear();
    m_state.clock().resetShift();
    m_state.replace(catalogue());
    notifyChanged();
}

void SiteServer::setChangeListener(std::function<void()> listener) {
    std::lock_guard lock(m_listenerMutex);
    m_changeListener = std::move(listener);
}

void SiteServer::notifyChanged() {
    m_state.markChanged();
    std::function<void()> listener;
    {
        std::lock_guard lock(m_listenerMutex);
        listener = m_changeListener;
    }
    if (listener) listener();
}

void SiteServer::configure(httplib::Server& server, bool tls) {
    server.new_task_queue = [this, tls] {
        return new ConnectionQueue(kWorkerThreads, m_connections,
                                   tls ? &m_secureConnections : nullptr);
    };
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(kMaxBody);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.Get(".*", [this, tls](const httplib::Request& q, httplib::Response& r) {
        serve(Method::Get, q, r, tls);
    });
    server.Post(".*", [this, tls](const httplib::Request& q, httplib::Response& r) {
        serve(Method::Post, q, r, tls);
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content("internal error\n", "text/plain");
        });
}

bool SiteServer::start(const std::string& bindAddress, int port, std::string* error) {
    stop();
    m_faults.rearm();
    auto server = std::make_unique<Listener>();
    configure(*server, false);
    const int bound = bindListener(*server, bindAddress, port, [](const httplib::Server& s) {
        return static_cast<const Listener&>(s).listeningSocket();
    });
    if (bound <= 0) {
        if (error) *error = "cannot listen on " + bindAddress + ":" + std::to_string(port);
        return false;
    }

    m_port = bound;
    m_bindAddress = bindAddress;
    m_server = std::move(server);
    m_running = true;
    m_thread = startListening(*m_server);
    return true;
}

bool SiteServer::startTls(int port, const std::string& certFile, const std::string& keyFile,
                          std::string* error) {
    if (!m_server || m_tlsServer) {
        if (error) *error = "https needs the site started, once";
        return false;
    }
    auto server = std::make_unique<TlsListener>(certFile.c_str(), keyFile.c_str());
    if (!server->is_valid()) {
        if (error) *error = "cannot serve https with " + certFile + " and " + keyFile;
        return false;
    }
    configure(*server, true);
    const int bound = bindListener(*server, m_bindAddress, port, [](const httplib::Server& s) {
        return static_cast<const TlsListener&>(s).listeningSocket();
    });
    if (bound <= 0) {
        if (error) *error = "cannot listen on " + m_bindAddress + ":" + std::to_string(port);
        return false;
    }
    m_tlsPort = bound;
    m_tlsServer = std::move(server);
    m_tlsThread = startListening(*m_tlsServer);
    return true;
}

void SiteServer::stop() {
    if (!m_server) return;
    m_faults.releaseAll();
    if (m_tlsServer) m_tlsServer->stop();
    m_server->stop();
    shutIdleConnections(m_port);
    shutIdleConnections(m_tlsPort.load());
    if (m_tlsThread.joinable()) m_tlsThread.join();
    if (m_thread.joinable()) m_thread.join();
    m_tlsServer.reset();
    m_server.reset();
    m_tlsPort = 0;
    m_running = false;
}

void SiteServer::serve(Method method, const httplib::Request& original, httplib::Response& response,
                       bool tls) {
    const bool firstOnConnection = std::exchange(t_freshConnection, false);
    // A browser sent here as to a proxy asks for "http://host/path" (the absolute form every
    // HTTP/1.1 server accepts); the pages only know the path, and the Host header names the host.
    std::optional<httplib::Request> originForm;
    if (original.path.starts_with("http://")) {
        originForm = original;
        const std::size_t slash = originForm->path.find('/', 7);
        originForm->path = slash == std::string::npos ? "/" : originForm->path.substr(slash);
    }
    const httplib::Request& request = originForm ? *originForm : original;
    int serverNumber = 0;
    const std::string hostHeader = request.get_header_value("Host");
    if (request.path.starts_with(kControlPrefix)) {
        handleControl(*this, method, request, response);
        return;
    }
    // The request's way here, and the handshakes of a new connection, before the page runs (so
    // that it records the arrival a real site would see); the answer's way back after it.
    const std::chrono::microseconds roundTrip(m_latencyMs.load() * 1000);
    if (roundTrip.count() > 0) {
        std::chrono::microseconds before = roundTrip / 2;
        if (firstOnConnection) before += tls ? 2 * roundTrip : roundTrip;
        std::this_thread::sleep_for(before);
    }
    DelayOnExit answerTravels(roundTrip - roundTrip / 2);
    // Every answer says when the site made it, on the site's clock, as a real server's does.
    response.set_header("Date", httpDate(m_state.clock().now()));
    FaultRule fault;
    bool faulty = m_faults.take(hostName(hostHeader), request.path, fault);
    if (faulty && fault.kind == FaultKind::Delay) {
        m_faults.wait(std::chrono::milliseconds(fault.delayMs));
        faulty = false;
    }
    if (faulty && (fault.kind == FaultKind::Drop || fault.kind == FaultKind::NeverAnswer ||
                   fault.kind == FaultKind::Status500 || fault.kind == FaultKind::SignIn)) {
        applyFault(fault, request, response);
        return;
    }

    HostRole role = roleOf(hostHeader, &serverNumber);
    PageHandler handler = findRoute(role, method, request.path);
    if (!handler) {
        sendPage(response, notFoundPage(), 404);
    } else {
        PageRequest page{request, role,   hostName(hostHeader), serverNumber,
                         m_state, m_site, m_tlsPort.load() != 0};
        handler(page, response);
    }
    if (faulty) applyFault(fault, request, response);
}

bool SiteServer::applyFault(const FaultRule& rule, const httplib::Request& request,
                            httplib::Response& response) {
    switch (rule.kind) {
        case FaultKind::Delay:
            return false;
        case FaultKind::Status500:
            sendPage(response, "<HTML><BODY>Internal Server Error</BODY></HTML>", 500);
            return true;
        case FaultKind::SignIn:
            sendPage(response,
                     "<HTML><BODY><P>この操作を行うにはログインしてください。</P></BODY></HTML>");
            return true;
        case FaultKind::Status503:
            // The page itself stays: the program reads a 503 page like any other.
            response.status = 503;
            return true;
        case FaultKind::NeverAnswer:
            m_faults.wait(std::chrono::milliseconds(0));
            [[fallthrough]];
        case FaultKind::Drop:
            shutConnection(request, m_port);
            response.status = 500;
            return true;
        case FaultKind::Truncate: {
            auto whole = std::make_shared<std::string>(std::move(response.body));
            std::string type = response.get_header_value("Content-Type");
            response.body.clear();
            const std::size_t half = whole->size() / 2;
            response.set_content_provider(
                whole->size(), type,
                [whole, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset < half) sink.write(whole->data() + offset, half - offset);
                    // Refusing the rest makes httplib close the connection mid-body.
                    return offset < half;
                });
            return true;
        }
    }
    return false;
}

}  // namespace sorvikan::sim
