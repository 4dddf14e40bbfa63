#include "net/http_client.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "core/ascii_text.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/redirect_rules.h"

namespace sorvikan::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kEmptyBodyDump = "response body is empty\r\n";
// Even with nothing to wait for, the loop looks at the clock this often.
constexpr milliseconds kLongestPoll{1000};
// Header lines of one answer; libcurl bounds each line, this bounds them all, below what some
// libcurl versions allow (the site's answers carry a few kilobytes at most).
constexpr std::size_t kMaxHeaderBytes = 128 * 1024;
constexpr long kKeptConnections = 8;
// A body kept between jobs larger than this is given back rather than kept for the next one.
constexpr std::size_t kKeptBodyCapacity = 1 << 20;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

bool append(Slist& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    // The grown list owns the old nodes from here on.
    static_cast<void>(list.release());
    list.reset(grown);
    return true;
}

// Bytes a request line cannot carry as they are (spaces, controls, CP932 text from a page)
// are sent percent-encoded, as a browser does; a control character must never reach the
// request line or a header.
std::string escapeUnsafe(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// The host as it goes into an address: a name, an IPv4 address or a bracketed IPv6 address.
// Anything else (a user part, a path, a space) would change where the request goes.
std::optional<std::string> hostPart(std::string_view host) {
    if (host.empty()) return std::nullopt;
    bool bracketed = host.front() == '[' && host.back() == ']' && host.size() > 2;
    std::string_view inner = bracketed ? host.substr(1, host.size() - 2) : host;
    if (bracketed || inner.find(':') != std::string_view::npos) {
        for (char c : inner)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
                return std::nullopt;
        return "[" + std::string(inner) + "]";
    }
    if (!std::all_of(inner.begin(), inner.end(), isHostChar)) return std::nullopt;
    return std::string(inner);
}

// One header line without control characters: a cookie value the site set with a stray CR
// must not become a header of its own.
std::string headerLine(std::string_view headers, std::size_t begin, std::size_t end) {
    std::string line;
    for (char c : headers.substr(begin, end - begin)) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 0x20 && b != 0x7F) || b == '\t') line += c;
    }
    return line;
}

std::string objectPart(std::string_view object) {
    object = object.substr(0, object.find('#'));
    std::string out = escapeUnsafe(object);
    if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

HttpErrorKind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpErrorKind::Connect;
        case CURLE_SEND_ERROR:
            return HttpErrorKind::Send;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WEIRD_SERVER_REPLY:
            return HttpErrorKind::Receive;
        default:
            return HttpErrorKind::Communication;
    }
}

// What libcurl keeps a connection for: scheme, host and port.
std::string originOf(bool secure, std::string_view host, int port) {
    return (secure ? "https://" : "http://") + core::lowerAsciiCopy(host) + ":" +
           std::to_string(port);
}

}  // namespace

// libcurl opens and closes the connections through these, so that the client knows which of
// them are still open and for where.
struct SocketHooks {
    static curl_socket_t open(void* self, curlsocktype, curl_sockaddr* address) {
        auto* client = static_cast<HttpClient*>(self);
        const curl_socket_t fd =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd != CURL_SOCKET_BAD) client->m_sockets.push_back({fd, client->m_connectingOrigin});
        return fd;
    }
    static int close(void* self, curl_socket_t fd) {
        auto* client = static_cast<HttpClient*>(self);
        std::erase_if(client->m_sockets,
                      [fd](const HttpClient::OpenSocket& s) { return s.fd == fd; });
        return ::close(fd);
    }
};

HttpClient::HttpClient(InternetSession& session, std::string userKey)
    : m_session(session),
      m_userKey(std::move(userKey)),
      m_easy(curl_easy_init()),
      m_multi(curl_multi_init()),
      m_waitTimeout(session.options().waitTimeout),
      m_exchangeTimeout(session.options().exchangeTimeout),
      m_bodyCap(session.options().maxPageBytes) {
    if (!m_easy) return;
    // Options that stay the same for every request of the client. The handle is never reset:
    // a reset would drop the live connection's settings for nothing and, with the shared
    // cookie engine, leak what switched the engine on.
    const SessionOptions& options = session.options();
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Header names must arrive as the server wrote them (a 302 is read by "Location:").
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &HttpClient::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &HttpClient::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    if (!options.caFile.empty()) curl_easy_setopt(m_easy, CURLOPT_CAINFO, options.caFile.c_str());
    if (CURLSH* share = session.cookieShare()) {
        curl_easy_setopt(m_easy, CURLOPT_SHARE, share);
        curl_easy_setopt(m_easy, CURLOPT_COOKIEFILE, "");
    }
    // A pooled client keeps one connection per host it served; the item host, a numbered page
    // server, the form host and a picture host must all fit.
    if (m_multi) curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &SocketHooks::open);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &SocketHooks::close);
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETDATA, this);
}

HttpClient::~HttpClient() {
    if (m_multi) curl_multi_cleanup(m_multi);
    if (m_easy) curl_easy_cleanup(m_easy);
}

void HttpClient::cancel() {
    m_cancelled.store(true, std::memory_order_release);
    // Breaks the job's thread out of its poll at once instead of at the next network event.
    if (m_multi) curl_multi_wakeup(m_multi);
}

bool HttpClient::prepareForReuse() {
    if (m_broken || !m_easy || !m_multi) return false;
    m_cancelled.store(false, std::memory_order_release);
    m_waitTimeout = m_session.options().waitTimeout;
    m_exchangeTimeout = m_session.options().exchangeTimeout;
    m_bodyCap = m_session.options().maxPageBytes;
    m_lastError = {};
    m_status = 0;
    m_body.clear();
    if (m_body.capacity() > kKeptBodyCapacity) m_body.shrink_to_fit();
    m_finalAddress.clear();
    m_rawHeaders.clear();
    m_requestUrl.clear();
    return true;
}

bool HttpClient::hasOpenConnection(std::string_view address) const {
    std::optional<core::AddressParts> parts = core::splitAddress(address);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return false;
    const std::string origin = originOf(parts->scheme == "https", parts->host, parts->port);
    for (const OpenSocket& socket : m_sockets) {
        if (socket.origin != origin) continue;
        // Between answers a server sends nothing: anything to read is its end (or an error).
        pollfd watch{socket.fd, POLLIN, 0};
        if (::poll(&watch, 1, 0) == 0) return true;
    }
    return false;
}

bool HttpClient::touchUrl(std::string_view address) {
    std::optional<Target> target = targetOf(address);
    return target && exchange(*target, "HEAD", std::nullopt, std::nullopt);
}

void HttpClient::setTimeouts(milliseconds wait, milliseconds exchange) {
    m_waitTimeout = wait;
    m_exchangeTimeout = exchange;
}

void HttpClient::setBodyLimit(BodyLimit limit) {
    m_bodyCap = limit == BodyLimit::Picture ? m_session.options().maxPictureBytes
                                            : m_session.options().maxPageBytes;
}

void HttpClient::takeBody(std::string& destination) {
    destination = std::move(m_body);
    m_body.clear();
}

bool HttpClient::send(std::string_view host, std::string_view object, int port,
                      std::string_view verb, std::optional<std::string_view> extraHeaders,
                      std::optional<std::string_view> body) {
    Target target{port == 443, std::string(host), std::string(object), port};
    return exchange(target, verb, extraHeaders, body);
}

bool HttpClient::get(std::string_view host, std::string_view object, int port) {
    return request(Target{port == 443, std::string(host), std::string(object), port}, "GET",
                   std::nullopt, std::nullopt);
}

bool HttpClient::post(std::string_view host, std::string_view object, int port,
                      std::string_view formBody) {
    return request(Target{port == 443, std::string(host), std::string(object), port}, "POST",
                   "Content-Type: application/x-www-form-urlencoded", formBody);
}

namespace {

// Resolves where a redirection points, relative to the address that answered; only http and
// https addresses qualify.
std::optional<HttpClient::Target> resolveRedirection(std::string_view address,
                                                     const std::string& base) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::string escaped = escapeUnsafe(address);
    if (escaped.empty() || curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    HttpClient::Target target;
    target.secure = scheme == "https";
    target.host = urlPart(url.get(), CURLUPART_HOST);
    std::string port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    target.port = port.empty() ? 0 : std::atoi(port.c_str());
    target.object = urlPart(url.get(), CURLUPART_PATH);
    std::string query = urlPart(url.get(), CURLUPART_QUERY);
    if (!query.empty()) target.object += "?" + query;
    if (target.host.empty() || target.port <= 0 || target.port > 65535) return std::nullopt;
    if (target.object.empty()) target.object = "/";
    return target;
}

// The address a request for the target goes to, as libcurl is given it. Empty when the host
// cannot be addressed.
std::string requestUrlOf(const HttpClient::Target& target) {
    std::optional<std::string> host = hostPart(target.host);
    if (!host) return {};
    const bool defaultPort = target.port == (target.secure ? 443 : 80);
    return (target.secure ? "https://" : "http://") + *host +
           (defaultPort ? "" : ":" + std::to_string(target.port)) + objectPart(target.object);
}

}  // namespace

std::optional<HttpClient::Target> HttpClient::targetOf(std::string_view address) {
    std::optional<core::AddressParts> parts = core::splitAddress(address);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        m_body.clear();
        m_status = 0;
        m_finalAddress.clear();
        m_rawHeaders.clear();
        m_lastError = makeHttpError(HttpErrorKind::Connect, 0, "not an http address");
        return std::nullopt;
    }
    return Target{parts->scheme == "https", parts->host, parts->object, parts->port};
}

bool HttpClient::getUrl(std::string_view address) {
    std::optional<Target> target = targetOf(address);
    return target && request(*target, "GET", std::nullopt, std::nullopt);
}

bool HttpClient::postUrl(std::string_view address, std::string_view formBody) {
    std::optional<Target> target = targetOf(address);
    return target &&
           request(*target, "POST", "Content-Type: application/x-www-form-urlencoded", formBody);
}

bool HttpClient::request(Target target, std::string_view verb,
                         std::optional<std::string_view> extraHeaders,
                         std::optional<std::string_view> body) {
    bool ok = exchange(target, verb, extraHeaders, body);
    for (int followed = 0;; ++followed) {
        if (!ok) return false;
        std::optional<std::string> next;
        const bool refresh = m_status != 302;
        if (refresh)
            next = metaRefreshAddress(m_body);
        else
            next = locationValue(m_rawHeaders);
        if (!next) return true;
        if (followed == kMaxRedirects) {
            m_lastError = makeHttpError(HttpErrorKind::Communication, 0, "too many redirections");
            return false;
        }
        std::optional<Target> following = resolveRedirection(*next, m_requestUrl);
        if (!following) {
            m_lastError = makeHttpError(HttpErrorKind::Communication, 0, "unusable redirection");
            return false;
        }
        // A page that refreshes into itself at once is still the page; fetching it again would
        // only get the same answer until the chain is cut.
        if (refresh && requestUrlOf(*following) == m_requestUrl) return true;
        target = std::move(*following);
        ok = exchange(target, "GET", std::nullopt, std::nullopt);
    }
}

void HttpClient::fail(HttpErrorKind kind, int systemCode, std::string detail) {
    if (!m_lastError.failed()) m_lastError = makeHttpError(kind, systemCode, std::move(detail));
}

bool HttpClient::exchange(const Target& target, std::string_view verb,
                          std::optional<std::string_view> extraHeaders,
                          std::optional<std::string_view> body) {
    m_lastError = {};
    m_body.clear();
    m_status = 0;
    m_finalAddress.clear();
    m_rawHeaders.clear();
    m_requestUrl.clear();
    m_tooLarge = false;
    m_timing = {};

    const std::string object = objectPart(target.object);
    std::string headers;
    if (extraHeaders) {
        headers.append(*extraHeaders);
        headers += "\r\n";
    }
    CookieJar* cookies = m_session.cookieJar();
    if (cookies) {
        std::string cookie = cookies->cookieHeader(m_userKey, target.host + object);
        if (!cookie.empty()) {
            headers += cookie;
            headers += "\r\n";
        }
    }
    TrafficDump& dump = m_session.dump();
    // The body is never dumped: login and bid forms carry the password.
    if (dump.enabled())
        dump.dumpText(
            std::string(verb) + " " + object + "\r\n" + headers + "host:" + target.host + "\r\n",
            "send.txt");

    bool ok = false;
    std::optional<std::string> host = hostPart(target.host);
    if (isCancelled()) {
        fail(HttpErrorKind::Cancelled, 0, {});
    } else if (!m_easy || !m_multi || !host || target.port <= 0 || target.port > 65535) {
        fail(HttpErrorKind::Connect, 0, "cannot address " + escapeUnsafe(target.host));
    } else {
        m_requestUrl = requestUrlOf(target);
        m_connectingOrigin = originOf(target.secure, target.host, target.port);

        const SessionOptions& options = m_session.options();
        Slist headerList;
        bool listOk = true;
        std::size_t pos = 0;
        while (pos < headers.size()) {
            std::size_t end = headers.find("\r\n", pos);
            if (end == std::string::npos) end = headers.size();
            if (end > pos) listOk = listOk && append(headerList, headerLine(headers, pos, end));
            pos = end + 2;
        }
        // The program never sends "Expect: 100-continue"; a server that does not answer it
        // would stall every form post.
        listOk = listOk && append(headerList, "Expect:");
        Slist connectTo;
        if (options.route.routes(target.host))
            listOk = listOk && append(connectTo, "::" + options.route.targetFor(target.secure));

        // Every option that differs between requests is set here, each time; the rest was set
        // once with the handle.
        curl_easy_setopt(m_easy, CURLOPT_URL, m_requestUrl.c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(m_easy, CURLOPT_CONNECT_TO, connectTo.get());
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(m_waitTimeout.count()));
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_exchangeTimeout.count()));
        // Refuses an answer whose announced length is past the cap before any of it arrives;
        // the body callback holds the cap for answers that do not say how long they are.
        curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_bodyCap));
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, nullptr);
        if (verb == "GET") {
            curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
        } else if (verb == "HEAD") {
            // Without it libcurl would wait for a body that a HEAD answer never carries.
            curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
        } else {
            std::string_view bytes = body.value_or(std::string_view{});
            if (body || verb == "POST") {
                curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(bytes.size()));
                curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, bytes.data());
            } else {
                curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
            }
            if (verb != "POST")
                curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, std::string(verb).c_str());
        }
        if (!listOk)
            fail(HttpErrorKind::Connect, 0, "out of memory");
        else
            ok = perform();
        // The options point into this frame's lists and the caller's body; drop them before
        // those go.
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(m_easy, CURLOPT_CONNECT_TO, nullptr);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }

    if (ok) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        m_status = static_cast<int>(status);
        char* effective = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &effective);
        m_finalAddress = effective ? effective : m_requestUrl;
        curl_off_t ready = 0, firstByte = 0;
        curl_easy_getinfo(m_easy, CURLINFO_PRETRANSFER_TIME_T, &ready);
        curl_easy_getinfo(m_easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
        m_timing.ready = std::chrono::microseconds(ready);
        m_timing.firstByte = std::chrono::microseconds(firstByte);
        long connects = 0;
        curl_easy_getinfo(m_easy, CURLINFO_NUM_CONNECTS, &connects);
        m_timing.newConnection = connects > 0;
        if (cookies) cookies->storeResponse(m_userKey, m_requestUrl, m_rawHeaders);
    } else {
        m_rawHeaders.clear();
    }
    dump.dumpText(m_rawHeaders, "recv_headers.txt");
    if (m_body.empty())
        dump.dumpText(kEmptyBodyDump, "recv.dat");
    else
        dump.dumpBytes(m_body, "recv.dat");
    return ok;
}

bool HttpClient::perform() {
    const auto start = Clock::now();
    m_lastActivity = start;
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        fail(HttpErrorKind::Connect, 0, "cannot start the transfer");
        return false;
    }
    std::optional<CURLcode> result;
    while (true) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) result = msg->data.result;
        if (result) break;
        if (isCancelled()) {
            fail(HttpErrorKind::Cancelled, 0, {});
            break;
        }
        if (mc != CURLM_OK) {
            fail(HttpErrorKind::Communication, static_cast<int>(mc), curl_multi_strerror(mc));
            break;
        }
        auto now = Clock::now();
        auto idle = std::chrono::duration_cast<milliseconds>(now - m_lastActivity);
        auto total = std::chrono::duration_cast<milliseconds>(now - start);
        if (idle >= m_waitTimeout || total >= m_exchangeTimeout) {
            fail(HttpErrorKind::Timeout, 0,
                 idle >= m_waitTimeout ? "no answer in time" : "exchange took too long");
            break;
        }
        milliseconds wait =
            std::min({m_waitTimeout - idle, m_exchangeTimeout - total, kLongestPoll});
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::max<long long>(wait.count(), 1)),
                        nullptr);
    }
    curl_multi_remove_handle(m_multi, m_easy);
    m_broken = !result || *result != CURLE_OK;
    if (!result) return false;
    if (*result == CURLE_OK) return true;
    if (m_tooLarge || *result == CURLE_FILESIZE_EXCEEDED) {
        // What arrived of it is no page; the memory goes back at once.
        m_body.clear();
        m_body.shrink_to_fit();
        if (!m_lastError.failed()) {
            m_lastError =
                makeHttpError(HttpErrorKind::Receive, static_cast<int>(*result),
                              "answer larger than " + std::to_string(m_bodyCap) + " bytes");
            m_lastError.message = core::textf(core::TextId::AnswerTooLarge,
                                              static_cast<int>((m_bodyCap + (1 << 20) - 1) >> 20));
        }
    } else if (isCancelled()) {
        fail(HttpErrorKind::Cancelled, 0, {});
    } else {
        fail(kindOf(*result), static_cast<int>(*result), curl_easy_strerror(*result));
    }
    return false;
}

std::size_t HttpClient::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    // Returning short ends the transfer at once when the job is cancelled mid-body.
    if (client->isCancelled()) return 0;
    client->m_lastActivity = Clock::now();
    const std::size_t bytes = size * count;
    if (bytes > client->m_bodyCap - std::min(client->m_body.size(), client->m_bodyCap)) {
        client->m_tooLarge = true;
        return 0;
    }
    std::string& body = client->m_body;
    const std::size_t needed = body.size() + bytes;
    if (needed > body.capacity()) {
        // Grown to the announced length in one step when it is known, else by doubling, but
        // never past the cap: a body just under the cap must not hold twice the cap.
        curl_off_t announced = -1;
        curl_easy_getinfo(client->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        std::size_t grown = std::max(needed, body.capacity() * 2);
        if (announced > 0 && static_cast<std::size_t>(announced) >= needed)
            grown = static_cast<std::size_t>(announced);
        body.reserve(std::min(grown, client->m_bodyCap));
    }
    body.append(data, bytes);
    return bytes;
}

std::size_t HttpClient::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    client->m_lastActivity = Clock::now();
    std::string_view line(data, size * count);
    if (client->m_rawHeaders.size() + line.size() > kMaxHeaderBytes) return 0;
    // A status line starts the headers of a new response (after "100 Continue").
    if (line.starts_with("HTTP/")) client->m_rawHeaders.clear();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) {
        client->m_rawHeaders.append(line);
        client->m_rawHeaders += "\r\n";
    }
    return size * count;
}

}  // namespace sorvikan::net
