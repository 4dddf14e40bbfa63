#pragma once

// One job's HTTP client: a single request at a time on the job's thread, its own time-outs, a
// cancel that any thread may raise, redirections followed by the client itself (302 and HTML
// meta refresh), cookies per user key, and traffic dumps.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_error.h"

using CURL = void;
using CURLM = void;

namespace sorvikan::net {

class InternetSession;

class HttpClient {
public:
    // A chain of redirections longer than this fails as a communication error instead of
    // following a loop for ever.
    static constexpr int kMaxRedirects = 10;

    HttpClient(InternetSession& session, std::string userKey);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One exchange without following anything. True when a complete response arrived, whatever
    // its status; otherwise lastError() says why. Port 443 speaks https. extraHeaders are
    // header lines separated by CR LF, without a final CR LF.
    bool send(std::string_view host, std::string_view object, int port, std::string_view verb,
              std::optional<std::string_view> extraHeaders = std::nullopt,
              std::optional<std::string_view> body = std::nullopt);
    // GET, then GET again wherever a 302 Location or a meta refresh points.
    bool get(std::string_view host, std::string_view object, int port);
    // POST of a form body; redirections are followed with GET.
    bool post(std::string_view host, std::string_view object, int port, std::string_view formBody);
    // GET of a whole http or https address (port from the address, else the scheme's).
    bool getUrl(std::string_view address);
    // POST to a whole address, for callers that hold a form's action as an address.
    bool postUrl(std::string_view address, std::string_view formBody);

    // Any thread, while the client exists; a wait in progress ends at once. Stays set once
    // raised: a job cancelled between two requests must not start the next one.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // A HEAD of the address without following anything: opens (or keeps) the connection to its
    // host so that the next request there finds it ready. True when an answer arrived.
    bool touchUrl(std::string_view address);

    // Overrides the session's time-outs for this client.
    void setTimeouts(std::chrono::milliseconds wait, std::chrono::milliseconds exchange);

    // Which of the session's body caps the following requests answer under; pages until told.
    enum class BodyLimit { Page, Picture };
    void setBodyLimit(BodyLimit limit);
    std::size_t bodyCap() const { return m_bodyCap; }

    const HttpError& lastError() const { return m_lastError; }
    const std::string& errorText() const { return m_lastError.message; }
    int status() const { return m_status; }
    const std::string& body() const { return m_body; }
    void takeBody(std::string& destination);
    // The address of the last request made, after any redirections the client followed.
    const std::string& finalAddress() const { return m_finalAddress; }
    // The response's status line and header lines, each ending in CR LF.
    const std::string& rawHeaders() const { return m_rawHeaders; }
    const std::string& userKey() const { return m_userKey; }

    // When the last exchange (the last hop of a redirected request) reached its stages, from its
    // start: the connection ready to carry the request (set up, or reused at once) and the
    // answer's first byte. Zero when no answer came. On a new connection `ready` holds what
    // libcurl saw of the set-up (the TCP and TLS handshakes); a server or proxy that makes its
    // own connection first puts that in the wait for the first byte instead.
    struct Timing {
        std::chrono::microseconds ready{};
        std::chrono::microseconds firstByte{};
        bool newConnection = false;  // the exchange had to open its connection
    };
    const Timing& lastTiming() const { return m_timing; }

    // Whether a connection to the address's scheme, host and port is open in this client, as
    // far as can be told without sending: one the server has closed (or broken) shows its end
    // at once. The next request there then goes without a set-up.
    bool hasOpenConnection(std::string_view address) const;

    // Where one request goes.
    struct Target {
        bool secure = false;
        std::string host;
        std::string object;
        int port = 80;
    };

private:
    friend class ClientPool;
    friend struct SocketHooks;

    // Makes a client that served one job ready for the next: the cancel, the job's time-outs
    // and body cap and the last answer are dropped. False when the client must not be handed
    // on: its last exchange broke off (failed, timed out, cancelled mid-way), and what its
    // connections hold is not known.
    bool prepareForReuse();

    std::optional<Target> targetOf(std::string_view address);
    bool request(Target target, std::string_view verb, std::optional<std::string_view> extraHeaders,
                 std::optional<std::string_view> body);
    bool exchange(const Target& target, std::string_view verb,
                  std::optional<std::string_view> extraHeaders,
                  std::optional<std::string_view> body);
    bool perform();
    void fail(HttpErrorKind kind, int systemCode, std::string detail);
    void finish();

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);

    InternetSession& m_session;
    std::string m_userKey;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::chrono::milliseconds m_waitTimeout;
    std::chrono::milliseconds m_exchangeTimeout;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::size_t m_bodyCap;
    // Set when the answer passed the cap, to tell that from a failure of the connection.
    bool m_tooLarge = false;
    // Set when an exchange broke off; such a client is closed rather than lent again.
    bool m_broken = false;

    HttpError m_lastError;
    int m_status = 0;
    std::string m_body;
    std::string m_finalAddress;
    std::string m_rawHeaders;
    Timing m_timing;
    // The address being requested, for resolving a relative redirection.
    std::string m_requestUrl;
    // The connections libcurl opened and has not closed, with the origin each was opened for.
    struct OpenSocket {
        int fd = -1;
        std::string origin;
    };
    std::vector<OpenSocket> m_sockets;
    std::string m_connectingOrigin;
};

}  // namespace sorvikan::net
