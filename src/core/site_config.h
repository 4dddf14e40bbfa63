#pragma once

// Where the auction site, the time page and the product server live. Every front end reads the
// same "Site" section of the settings, so the program, the headless companion and the tests
// can all be pointed at the bundled stand-in site (or the real one) without a rebuild.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace sorvikan::core {

// A host and port to connect to instead of the one an address names.
struct HostPort {
    std::string host;  // a name, an IPv4 address or a bracketed IPv6 address
    int port = 0;      // 1..65535

    std::string text() const { return host + ':' + std::to_string(port); }
    friend bool operator==(const HostPort&, const HostPort&) = default;
};

// "host:port" with a port of 1 to 65535; an IPv6 address in brackets. nullopt otherwise.
std::optional<HostPort> parseHostPort(std::string_view text);

// True for a bare host name or IPv4 address: letters, digits, "-" and "." in non-empty labels.
bool isPlainHostName(std::string_view host);

struct SiteConfig {
    std::string siteDomain = "sorvikan.test";
    std::string siteTopHost = "auctions.sorvikan.test";
    std::string loginHost = "login.sorvikan.test";
    std::string myStatusHost = "my.auctions.sorvikan.test";
    std::string sellerListHost = "sellers.auctions.sorvikan.test";
    std::string ratingHost = "rating.auctions.sorvikan.test";
    std::string portalHost = "www.sorvikan.test";
    std::string timePageUrl = "http://time.sorvikan.test/cgi-bin/timer.pl";
    std::string productServerHost = "product.sorvikan.test";
    // When set, every connection to a site host goes here while requests keep the site's name.
    std::optional<HostPort> connectTo;
    // When set, https connections (port 443) to a site host go here instead of to connectTo (a
    // stand-in site serves https on a port of its own).
    std::optional<HostPort> secureConnectTo;

    // The item-page host without a server number.
    std::string itemPageHost() const { return "page." + siteTopHost; }
    // The numbered item-page host; n is the server number learned from the site.
    std::string itemPageServerHost(int n) const {
        return "page" + std::to_string(n) + '.' + siteTopHost;
    }

    friend bool operator==(const SiteConfig&, const SiteConfig&) = default;
};

inline constexpr std::string_view kSiteSection = "Site";

// Reads the "Site" section. A missing or empty value takes the default; a value that cannot
// serve (a host with a path or a port, a time page that is no http address, a malformed
// ConnectTo or SecureConnectTo) is not used, and a message for the user saying so is appended to
// problems.
SiteConfig loadSiteConfig(const Settings& settings, std::vector<std::string>* problems = nullptr);

}  // namespace sorvikan::core
