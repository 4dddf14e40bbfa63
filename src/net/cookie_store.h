#pragma once

// What the HTTP client needs of the per-user cookie store.

#include <string>
#include <string_view>

namespace sorvikan::net {

class CookieStore {
public:
    virtual ~CookieStore() = default;
    // "Cookie: a=1; b=2" for the user and the address (host followed by path and query), or
    // empty when no cookie matches.
    virtual std::string cookieHeader(std::string_view userKey, std::string_view address) = 0;
    // Keeps the Set-Cookie lines of a response's raw headers for the user.
    virtual void storeResponse(std::string_view userKey, std::string_view rawHeaders) = 0;
};

}  // namespace sorvikan::net
