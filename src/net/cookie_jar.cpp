#include "net/cookie_jar.h"

#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <vector>

#include "core/ascii_text.h"
#include "core/cp932.h"

namespace sorvikan::net {
namespace {

namespace cp932 = core::cp932;

struct Cp932Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return cp932::compare(a, b) < 0;
    }
};

struct Cookie {
    std::string value;
    std::time_t expiry = 0;
    bool noExpiry = true;
};

bool hasControlByte(std::string_view s) {
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

// Domain labels from the top-level one down, each ending in "."; nullopt when a label is empty.
// Host names do not depend on case, and "x.y" and ".x.y" name the same domain, so both are
// stored alike.
std::optional<std::vector<std::string>> domainLabels(std::string_view domain) {
    if (domain.starts_with('.')) domain.remove_prefix(1);
    if (domain.empty()) return std::nullopt;
    std::vector<std::string> labels;
    while (true) {
        auto dot = domain.rfind('.');
        std::string_view label = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
        if (label.empty()) return std::nullopt;
        std::string stored;
        for (char c : label) stored += core::lowerAscii(c);
        labels.push_back(stored + '.');
        if (dot == std::string_view::npos) break;
        domain = domain.substr(0, dot);
    }
    return labels;
}

// "/P/Q/r" gives "/", "P/", "Q/", "r".
std::vector<std::string> pathSegments(std::string_view path) {
    std::vector<std::string> segments;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::size_t length = slash == std::string_view::npos ? path.size() : slash + 1;
        segments.emplace_back(path.substr(0, length));
        path.remove_prefix(length);
    }
    return segments;
}

struct RequestTarget {
    std::string_view host;
    std::string_view path;
};

RequestTarget requestTarget(std::string_view address) {
    if (auto scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, std::min(address.find_first_of("?#"), address.size()));
    auto slash = address.find('/');
    RequestTarget target{address.substr(0, std::min(slash, address.size())), {}};
    if (slash != std::string_view::npos) target.path = address.substr(slash);
    if (target.path.empty()) target.path = "/";
    // The cookie's domain never carries a user or a port, so neither may the host it is matched
    // against.
    if (auto at = target.host.rfind('@'); at != std::string_view::npos)
        target.host.remove_prefix(at + 1);
    if (!target.host.starts_with('[')) {
        target.host = target.host.substr(0, std::min(target.host.find(':'), target.host.size()));
    } else if (auto close = target.host.find(']'); close != std::string_view::npos) {
        target.host = target.host.substr(0, close + 1);
    }
    return target;
}

bool isIpv4(std::string_view host) {
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// A response may set cookies for its own host and the domains above it, but not for a
// top-level domain alone, and an address host only for itself.
bool mayServeDomain(std::string_view host, const std::vector<std::string>& hostLabels,
                    const std::vector<std::string>& domain) {
    if (domain.size() > hostLabels.size()) return false;
    for (std::size_t i = 0; i < domain.size(); ++i)
        if (domain[i] != hostLabels[i]) return false;
    if (domain.size() == hostLabels.size()) return true;
    return domain.size() >= 2 && !isIpv4(host);
}

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<int> number(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits[0] == '-')
        return std::nullopt;
    return value;
}

// Takes the text up to the delimiter and moves past it.
std::optional<std::string_view> take(std::string_view& rest, char delimiter) {
    auto at = rest.find(delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view piece = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return piece;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; a day past the end of its
// month runs on into the next.
long long daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153LL * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct SetCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    std::string expires;
    std::optional<std::string> maxAge;
};

std::optional<SetCookie> readSetCookie(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || !core::equalsNoCase(line.substr(0, colon), "Set-Cookie"))
        return std::nullopt;
    std::string_view rest = line.substr(colon + 1);

    SetCookie cookie;
    bool first = true;
    while (true) {
        auto semicolon = rest.find(';');
        std::string_view attribute =
            core::trimmed(rest.substr(0, std::min(semicolon, rest.size())), core::kLineBlanks);
        auto eq = attribute.find('=');
        std::string_view key =
            core::trimmed(attribute.substr(0, std::min(eq, attribute.size())), core::kLineBlanks);
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = attribute.substr(eq);
            value.remove_prefix(std::min(value.find_first_not_of('='), value.size()));
            value = core::trimmed(value, core::kLineBlanks);
        }
        if (first) {
            // The cookie itself is always the first pair; a later unknown attribute ("HttpOnly",
            // "Secure", "SameSite=Lax") must not take its place.
            if (key.empty()) return std::nullopt;
            cookie.name = key;
            cookie.value = value;
            first = false;
        } else if (core::equalsNoCase(key, "expires")) {
            cookie.expires = value;
        } else if (core::equalsNoCase(key, "path")) {
            cookie.path = value;
        } else if (core::equalsNoCase(key, "domain")) {
            cookie.domain = value;
        } else if (core::equalsNoCase(key, "max-age")) {
            cookie.maxAge = std::string(value);
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return cookie;
}

// The moment a Max-Age value ends at; the lowest moment when it is zero or negative, nullopt
// when it is no number or lies beyond what a time can hold.
std::optional<std::time_t> maxAgeExpiry(std::string_view text, std::time_t now) {
    bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    if (negative) return std::numeric_limits<std::time_t>::min();
    unsigned long long seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    (void)end;
    if (ec != std::errc()) return std::nullopt;
    if (seconds == 0) return std::numeric_limits<std::time_t>::min();
    const auto room =
        static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max() - now);
    if (seconds > room) return std::nullopt;
    return now + static_cast<std::time_t>(seconds);
}

// Deeper keys than this are no real site's; the tree is walked and torn down recursively, so a
// response must not be able to make it arbitrarily deep.
constexpr std::size_t kMaxKeyLabels = 128;

bool expired(const Cookie& cookie, std::time_t now) {
    return !cookie.noExpiry && now > cookie.expiry;
}

}  // namespace

struct CookieJar::Node {
    std::map<std::string, std::unique_ptr<Node>, Cp932Less> children;
    std::map<std::string, Cookie, Cp932Less> cookies;

    bool empty() const { return children.empty() && cookies.empty(); }
};

std::optional<std::time_t> parseCookieExpiry(std::string_view text) {
    std::string_view rest = text;
    if (!take(rest, ',')) return std::nullopt;
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));

    const char dateDelimiter = rest.find('-') != std::string_view::npos ? '-' : ' ';
    auto day = take(rest, dateDelimiter);
    if (!day) return std::nullopt;
    const char monthDelimiter = rest.find('-') != std::string_view::npos ? '-' : ' ';
    auto monthName = take(rest, monthDelimiter);
    auto year = take(rest, ' ');
    auto hour = take(rest, ':');
    auto minute = take(rest, ':');
    auto second = take(rest, ' ');
    if (!monthName || !year || !hour || !minute || !second) return std::nullopt;
    std::string_view zone = rest.substr(0, std::min(rest.find(' '), rest.size()));

    int month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (*monthName == kMonths[i]) month = static_cast<int>(i) + 1;
    auto y = number(*year), d = number(*day), h = number(*hour), mi = number(*minute),
         s = number(*second);
    if (!y || *y <= 1899 || month == 0 || !d || *d < 1 || *d > 31 || !h || *h > 23 || !mi ||
        *mi > 59 || !s || *s > 59 || zone != "GMT")
        return std::nullopt;
    const long long seconds =
        daysFromCivil(*y, month, *d) * 86400LL + *h * 3600LL + *mi * 60LL + *s;
    return static_cast<std::time_t>(seconds);
}

CookieJar::CookieJar(Clock now) : m_now(std::move(now)), m_root(std::make_unique<Node>()) {
    if (!m_now) m_now = [] { return std::time(nullptr); };
}

CookieJar::~CookieJar() = default;

std::string CookieJar::cookieHeader(std::string_view userKey, std::string_view address) const {
    RequestTarget target = requestTarget(address);
    auto domain = domainLabels(target.host);
    if (!domain) return {};
    std::vector<std::string> labels = std::move(*domain);
    const std::size_t domainCount = labels.size();
    for (std::string& segment : pathSegments(target.path)) labels.push_back(std::move(segment));

    std::lock_guard lock(m_mutex);
    const std::time_t now = m_now();
    auto user = m_root->children.find(userKey);
    if (user == m_root->children.end()) return {};

    std::map<std::string_view, std::string_view, Cp932Less> collected;
    auto collect = [&](const Node& node) {
        for (const auto& [name, cookie] : node.cookies)
            if (!expired(cookie, now)) collected[name] = cookie.value;
    };
    // Host labels must match whole; a node holding a path is tried against the request's path as
    // soon as the host labels stop matching, so a domain's cookies reach every host below it.
    // Path segments match by prefix, "/jp" serving "/jp/auction/" and "/jpx".
    auto match = [&](auto& self, const std::string& label, const Node& node,
                     std::size_t i) -> void {
        if (i >= labels.size()) return;
        if (i < domainCount) {
            if (label == labels[i]) {
                collect(node);
                for (const auto& [childLabel, child] : node.children)
                    self(self, childLabel, *child, i + 1);
            } else {
                self(self, label, node, domainCount);
            }
            return;
        }
        std::string compared = labels[i];
        if (!compared.ends_with('/')) compared += '/';
        if (!compared.starts_with(label)) return;
        collect(node);
        if (label.size() + 1 >= compared.size())
            for (const auto& [childLabel, child] : node.children)
                self(self, childLabel, *child, i + 1);
    };
    for (const auto& [label, child] : user->second->children) match(match, label, *child, 0);

    std::string header;
    for (const auto& [name, value] : collected) {
        header += header.empty() ? "Cookie:" : ";";
        header += ' ';
        header += name;
        header += '=';
        header += value;
    }
    return header;
}

void CookieJar::storeResponse(std::string_view userKey, std::string_view requestAddress,
                              std::string_view rawHeaders) {
    const std::string user(userKey);
    const std::string_view host = requestTarget(requestAddress).host;
    std::lock_guard lock(m_mutex);
    const std::time_t now = m_now();
    while (!rawHeaders.empty()) {
        auto newline = rawHeaders.find('\n');
        std::string_view line = rawHeaders.substr(0, std::min(newline, rawHeaders.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        storeLine(user, host, line, now);
        if (newline == std::string_view::npos) break;
        rawHeaders.remove_prefix(newline + 1);
    }
}

void CookieJar::storeLine(const std::string& userKey, std::string_view host, std::string_view line,
                          std::time_t now) {
    auto set = readSetCookie(line);
    if (!set || set->domain.empty() || hasControlByte(set->name) || hasControlByte(set->value))
        return;
    auto domain = domainLabels(set->domain);
    auto hostLabels = domainLabels(host);
    if (!domain || !hostLabels || !mayServeDomain(host, *hostLabels, *domain)) return;

    Cookie cookie{set->value, 0, true};
    if (auto maxAge = set->maxAge ? maxAgeExpiry(*set->maxAge, now) : std::nullopt) {
        cookie.expiry = *maxAge;
        cookie.noExpiry = false;
    } else if (auto expires = parseCookieExpiry(set->expires)) {
        cookie.expiry = *expires;
        cookie.noExpiry = false;
    }
    const bool removal = expired(cookie, now);
    // An empty value is no cookie to keep, but it is how a site deletes one.
    if (cookie.value.empty() && !removal) return;

    std::vector<std::string> labels{userKey};
    labels.insert(labels.end(), domain->begin(), domain->end());
    // A path that does not start at the root can match no request; it is read as no path.
    if (set->path.starts_with('/'))
        for (std::string& segment : pathSegments(set->path)) labels.push_back(std::move(segment));
    if (labels.size() > kMaxKeyLabels) return;

    // The nodes from the root down to the cookie's, each with the label of its child on the way;
    // missing nodes are created only for a cookie to keep.
    std::vector<std::pair<Node*, const std::string*>> chain;
    Node* node = m_root.get();
    for (const std::string& label : labels) {
        auto it = node->children.find(label);
        if (it == node->children.end()) {
            if (removal) return;
            it = node->children.emplace(label, std::make_unique<Node>()).first;
        }
        chain.emplace_back(node, &label);
        node = it->second.get();
    }

    if (removal) {
        node->cookies.erase(set->name);
    } else {
        node->cookies.insert_or_assign(set->name, std::move(cookie));
    }
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        auto it = link->first->children.find(*link->second);
        if (!it->second->empty()) break;
        link->first->children.erase(it);
    }
}

void CookieJar::forget(std::string_view userKey) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_root->children.find(userKey); it != m_root->children.end())
        m_root->children.erase(it);
}

}  // namespace sorvikan::net
