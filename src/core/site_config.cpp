/*
 * Validates host names and host:port pairs, and loads SiteConfig from the settings' Site section.
 * loadSiteConfig walks a table that pairs setting keys with member pointers, so each host role is
 * read, checked with isPlainHostName and either stored or reported the same way. The time page
 * goes through splitAddress and the two connect overrides through parseHostPort. A rejected value
 * leaves the default in place, and problems may be null when no messages are wanted.
 */
#include "core/site_config.h"

#include <charconv>

#include "core/site_addresses.h"
#include "core/text_table.h"

namespace sorvikan::core {
namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Checks only the character set of an IPv6 literal, including a dotted IPv4 tail, not its form.
bool isHexOrColonOrDot(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

std::optional<int> parsePort(std::string_view s) {
    // More than five characters is refused before parsing, so "000080" fails even though its value
    // fits.
    if (s.empty() || s.size() > 5) return std::nullopt;
    int port = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
    if (ec != std::errc() || end != s.data() + s.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

struct HostRole {
    std::string_view key;
    // Pointer to the SiteConfig string that this key fills.
    std::string SiteConfig::*member;
};

// A role added here is read, validated and reported by loadSiteConfig with no other change.
constexpr HostRole kHostRoles[] = {
    {"SiteDomain", &SiteConfig::siteDomain},
    {"SiteTopHost", &SiteConfig::siteTopHost},
    {"LoginHost", &SiteConfig::loginHost},
    {"MyStatusHost", &SiteConfig::myStatusHost},
    {"SellerListHost", &SiteConfig::sellerListHost},
    {"RatingHost", &SiteConfig::ratingHost},
    {"PortalHost", &SiteConfig::portalHost},
    {"ProductServerHost", &SiteConfig::productServerHost},
};

// A null problems pointer turns reporting into a no-op.
void report(std::vector<std::string>* problems, std::string message) {
    if (problems) problems->push_back(std::move(message));
}

}  // namespace

bool isPlainHostName(std::string_view host) {
    // 253 bytes overall and 63 per label are the DNS limits; an empty label, as in "a..b", ".a" or
    // "a.", is refused.
    if (host.empty() || host.size() > 253) return false;
    std::size_t labelLength = 0;
    for (char c : host) {
        if (c == '.') {
            if (labelLength == 0) return false;
            labelLength = 0;
        } else if (isAsciiAlnum(c) || c == '-') {
            if (++labelLength > 63) return false;
        } else {
            return false;
        }
    }
    return labelLength != 0;
}

std::optional<HostPort> parseHostPort(std::string_view text) {
    std::string_view host, port;
    if (text.starts_with('[')) {
        auto close = text.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        for (char c : text.substr(1, close - 1))
            if (!isHexOrColonOrDot(c)) return std::nullopt;
        // Unlike splitAddress, this requires a port: "[::1]" alone is refused, and "[::1]:8443"
        // gives host "[::1]" and port 8443.
        if (close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        host = text.substr(0, close + 1);
        port = text.substr(close + 2);
    } else {
        auto colon = text.find(':');
        // A plain host without ":port" is refused; a second colon ends up in the port, so "a:b:1"
        // fails when the port is parsed.
        if (colon == std::string_view::npos) return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!isPlainHostName(host)) return std::nullopt;
    }
    auto number = parsePort(port);
    if (!number) return std::nullopt;
    return HostPort{std::string(host), *number};
}

SiteConfig loadSiteConfig(const Settings& settings, std::vector<std::string>* problems) {
    SiteConfig config;
    for (const HostRole& role : kHostRoles) {
        std::string& value = config.*role.member;
        std::string stored = settings.getString(kSiteSection, role.key, "");
        // A missing or empty value keeps the built-in default without a message.
        if (stored.empty()) continue;
        if (isPlainHostName(stored)) {
            value = std::move(stored);
        } else {
            // The message names the key, the rejected text and the default that stays in use.
            report(problems, textf(TextId::BadHostSetting, std::string(role.key).c_str(),
                                   stored.c_str(), value.c_str()));
        }
    }

    std::string timePage = settings.getString(kSiteSection, "TimePageUrl", "");
    if (!timePage.empty()) {
        auto parts = splitAddress(timePage);
        // Only an http or https address with a plain host is taken, so an ftp address or a
        // bracketed IPv6 host is reported.
        if (parts && (parts->scheme == "http" || parts->scheme == "https") &&
            isPlainHostName(parts->host)) {
            config.timePageUrl = std::move(timePage);
        } else {
            report(problems, textf(TextId::BadHttpSetting, "TimePageUrl", timePage.c_str(),
                                   config.timePageUrl.c_str()));
        }
    }

    std::string connectTo = settings.getString(kSiteSection, "ConnectTo", "");
    if (!connectTo.empty()) {
        // On a parse failure the optional is left empty, so no redirection is used, and the
        // message is added.
        config.connectTo = parseHostPort(connectTo);
        if (!config.connectTo) report(problems, textf(TextId::BadConnectTo, connectTo.c_str()));
    }
    std::string secureConnectTo = settings.getString(kSiteSection, "SecureConnectTo", "");
    if (!secureConnectTo.empty()) {
        config.secureConnectTo = parseHostPort(secureConnectTo);
        if (!config.secureConnectTo)
            report(problems, textf(TextId::BadSecureConnectTo, secureConnectTo.c_str()));
    }
    return config;
}

}  // namespace sorvikan::core
