#pragma once

// The site's cookies, kept by the program itself per user key (the site ID of the job's
// connection) so that several accounts can be signed in at once. One jar serves the whole
// process and lives in memory only; every worker thread's HTTP client reads and fills it.

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::net {

class CookieJar {
public:
    using Clock = std::function<std::time_t()>;

    // now gives the current moment; the system clock when none is given.
    explicit CookieJar(Clock now = {});
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // "Cookie: a=1; b=2" with the user's live cookies that match the address (host and path,
    // with or without "http://"), sorted by name; empty when none matches.
    std::string cookieHeader(std::string_view userKey, std::string_view address) const;

    // Stores every Set-Cookie line of a response's raw headers. requestAddress is the address
    // the response answered: a cookie is taken only for that host or a domain above it.
    void storeResponse(std::string_view userKey, std::string_view requestAddress,
                       std::string_view rawHeaders);

    // Drops every cookie of the user key, before a new login.
    void forget(std::string_view userKey);

private:
    struct Node;

    void storeLine(const std::string& userKey, std::string_view host, std::string_view line,
                   std::time_t now);

    mutable std::mutex m_mutex;
    Clock m_now;
    std::unique_ptr<Node> m_root;
};

// The moment a cookie date ("Wed, 09-Jun-2021 10:18:14 GMT" or "Wed, 09 Jun 2021 10:18:14
// GMT") stands for; nullopt when the text is not such a date.
std::optional<std::time_t> parseCookieExpiry(std::string_view text);

}  // namespace sorvikan::net
