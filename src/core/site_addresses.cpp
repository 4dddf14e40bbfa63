/*
 * Splits addresses into scheme, credentials, host, port and object, builds the site's endpoint
 * addresses by joining SiteConfig hosts with fixed paths, and recognises auctions and sellers in
 * addresses. The scanning helpers step by CP932 character length, so a trail byte is never taken
 * for an ASCII delimiter. recognizeAuctionUrl and recognizeSellerUrl first run splitAddress on the
 * trimmed text, then search its host and object. learnServer and auctionLinkFromHref read the
 * numbered item-page host straight from the raw text instead. findAuctionLinks passes each quoted
 * href of a page to auctionLinkFromHref.
 */
#include "core/site_addresses.h"

#include <charconv>
#include <limits>

#include "core/ascii_text.h"
#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::core {
namespace {

// Shared by item-page prefixes, auction recognition and link tails; its size is used to slice that
// prefix off an object.
constexpr std::string_view kItemPath = "/jp/auction/";
// Start of every item-page address, plain or numbered; any digits right after it are the server
// number, and "." right after it means the plain host.
constexpr std::string_view kPageHostStart = "http://page";

// Searches only at character starts: a trail byte of a double-byte character can look like an
// ASCII letter or "@", and a match starting there would cut a character in two.
std::size_t findText(std::string_view s, std::string_view needle, std::size_t from = 0) {
    // An empty needle matches at from itself, as std::string_view::find does; a from past the end
    // gives npos.
    if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
    for (std::size_t i = from; i < s.size(); i += cp932::charLength(s, i))
        if (s.compare(i, needle.size(), needle) == 0) return i;
    return std::string_view::npos;
}

// Only single-byte characters are compared with chars, so a double-byte character whose trail byte
// equals "/" or "?" never ends a part early.
std::size_t findAnyOf(std::string_view s, std::string_view chars) {
    for (std::size_t i = 0; i < s.size(); i += cp932::charLength(s, i))
        if (cp932::charLength(s, i) == 1 && chars.find(s[i]) != std::string_view::npos) return i;
    return std::string_view::npos;
}

std::string_view cutBeforeAny(std::string_view s, std::string_view chars) {
    // When none of chars occurs, npos is clamped to the size and the whole text is kept.
    return s.substr(0, std::min(findAnyOf(s, chars), s.size()));
}

// A decimal number that fits an int; nullopt for anything else (empty, sign, overflow).
std::optional<int> parseDecimal(std::string_view digits) {
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars accepts "-5", so a leading minus is refused here; "12a" fails because end stops
    // short, and a value too large for int fails with result_out_of_range.
    if (digits.empty() || digits[0] == '-' || ec != std::errc() ||
        end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string_view leadingDigits(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    return s.substr(0, n);
}

// Follows the URI scheme rule: a letter first, then letters, digits, "+", "-" or ".".
bool isSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// 0 means the scheme has no known default; splitAddress stores it as the port.
int defaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "ftp") return 21;
    return 0;
}

// Each byte outside the unreserved set becomes "%" plus two upper-case hex digits, high nibble
// first, so a space gives "%20" and a double-byte character gives two escapes.
std::string percentEncoded(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                     b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// Appends the pieces in order into one string; every endpoint builder below uses it.
std::string concat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view p : pieces) out += p;
    return out;
}

}  // namespace

std::optional<AddressParts> splitAddress(std::string_view text) {
    // Any control byte, space or DEL anywhere rejects the text before parsing, so none can reach a
    // host or object.
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return std::nullopt;
    }
    // The first "://" ends the scheme; an empty scheme, as in "://x", is refused.
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
    AddressParts parts;
    for (std::size_t i = 0; i < schemeEnd; ++i) {
        if (!isSchemeChar(text[i], i == 0)) return std::nullopt;
        parts.scheme += lowerAscii(text[i]);
    }

    std::string_view rest = text.substr(schemeEnd + 3);
    std::string_view authority = rest.substr(0, std::min(findAnyOf(rest, "/?#"), rest.size()));
    std::string_view object = rest.substr(authority.size());

    // The last "@" wins: in "a@b@host" the user info is "a@b" and the host is "host"; within the
    // user info the first ":" separates user from password.
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < authority.size(); i += cp932::charLength(authority, i))
        if (authority[i] == '@') at = i;
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        auto colon = findText(userInfo, ":");
        parts.user = userInfo.substr(0, std::min(colon, userInfo.size()));
        if (colon != std::string_view::npos) parts.password = userInfo.substr(colon + 1);
        authority = authority.substr(at + 1);
    }

    std::string_view host, port;
    // A bracketed IPv6 host keeps its brackets; anything after "]" must be ":" and a port, and
    // "[]" is refused.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::nullopt;
        if (!after.empty()) port = after.substr(1);
    } else {
        // Without brackets the first ":" starts the port, and a stray bracket or backslash left in
        // the host rejects the address.
        auto colon = findText(authority, ":");
        host = authority.substr(0, std::min(colon, authority.size()));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (findAnyOf(host, "[]\\") != std::string_view::npos) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    parts.host = host;
    // No port, or a bare trailing colon as in "host:", takes the scheme default: 80, 443, 21 or 0.
    if (port.empty()) {
        parts.port = defaultPort(parts.scheme);
    } else {
        auto number = parseDecimal(port);
        // The port must be 1 to 65535; "0", "+80" and "70000" all fail.
        if (!number || *number < 1 || *number > 65535) return std::nullopt;
        parts.port = *number;
    }

    // The fragment stays with the browser; it is never part of what a server is asked for.
    object = object.substr(0, std::min(findAnyOf(object, "#"), object.size()));
    if (object.empty() || object[0] == '?') parts.object = '/';
    parts.object += object;
    return parts;
}

// Server number 0 selects "page." plus the top host; 3 selects "page3." plus the top host.
std::string itemPagePrefix(const SiteConfig& site, int serverNumber) {
    std::string host =
        serverNumber != 0 ? site.itemPageServerHost(serverNumber) : site.itemPageHost();
    return concat({"http://", host, kItemPath});
}

std::string itemPageUrl(const SiteConfig& site, std::string_view auctionId, int serverNumber) {
    return itemPagePrefix(site, serverNumber) + std::string(auctionId);
}

std::string bidHistoryUrl(const SiteConfig& site, std::string_view auctionId) {
    // The auction ID is appended as given, without percent-encoding; the same holds for the seller
    // IDs below.
    return concat({"http://", site.itemPageHost(), "/jp/show/bid_hist?aID=", auctionId});
}

std::string itemReviewsUrl(const SiteConfig& site, std::string_view auctionId) {
    return concat({"http://", site.itemPageHost(), "/jp/show/reviews?aID=", auctionId});
}

std::string violationReportBody(std::string_view auctionId) {
    return concat({"aID=", auctionId, "&rating=1005"});
}

std::string loginUrl(const SiteConfig& site) {
    return concat({"http://", site.loginHost, "/config/login"});
}

std::string logoutUrl(const SiteConfig& site) {
    return concat({"http://", site.loginHost, "/config/login?.lg=jp&.intl=jp&logout=1"});
}

std::string myStatusUrl(const SiteConfig& site) {
    return concat({"http://", site.myStatusHost, "/jp/show/mystatus"});
}

std::string sellerListingUrl(const SiteConfig& site, std::string_view sellerId) {
    return concat({"http://", site.sellerListHost, "/jp/show/auctions?userID=", sellerId});
}

std::string sellerPageUrl(const SiteConfig& site, std::string_view sellerId) {
    return concat({"http://", site.sellerListHost, "/jp/user/", sellerId});
}

std::string sellerRatingUrl(const SiteConfig& site, std::string_view sellerId) {
    return concat({"http://", site.ratingHost, "/jp/show/rating?userID=", sellerId});
}

std::string siteCheckUrl(const SiteConfig& site) {
    return concat({"http://", site.siteTopHost, "/html/check.html"});
}

std::string productHomeUrl(const SiteConfig& site) {
    return concat({"http://", site.productServerHost, "/"});
}

// c2 comes before c1 when present: categories "A" and "B" give "...myadv.cgi?c2=B&c1=A".
std::string productCategoryUrl(const SiteConfig& site, std::string_view category1,
                               std::string_view category2) {
    std::string url = concat({"http://", site.productServerHost, "/category/myadv.cgi?"});
    if (!category2.empty()) url += concat({"c2=", percentEncoded(category2), "&"});
    return url + concat({"c1=", percentEncoded(category1)});
}

// Auction and SitePage fall to the default and give an empty view; failure texts come from the
// shared text table.
std::string_view AuctionUrlOutcome::message() const {
    switch (kind) {
        case Kind::NotAnAddress:
            return text(TextId::InvalidUrl);
        case Kind::NotOnSite:
            return text(TextId::NotAnAuctionUrl);
        default:
            return {};
    }
}

std::string_view SellerUrlOutcome::message() const {
    switch (kind) {
        case Kind::NotAnAddress:
            return text(TextId::InvalidUrl);
        case Kind::NotSellerPage:
            return text(TextId::NotASellerUrl);
        default:
            return {};
    }
}

std::string_view alreadyAddedMessage() {
    return text(TextId::AlreadyAdded);
}

AuctionUrlOutcome recognizeAuctionUrl(const SiteConfig& site, std::string_view address) {
    using Kind = AuctionUrlOutcome::Kind;
    // Blanks around the pasted text are trimmed first, since splitAddress rejects any space.
    auto parts = splitAddress(trimmed(address, kLineBlanks));
    if (!parts) return {Kind::NotAnAddress, {}};

    // Only what follows the host's first label counts, so the plain, the numbered and every
    // other host of the auction site are all recognised.
    std::string_view host = parts->host;
    // Dropping the first label turns "page3.<top host>" into "<top host>" before the comparison,
    // which ignores case.
    auto dot = findText(host, ".");
    if (dot != std::string_view::npos) host = host.substr(dot + 1);
    if (!equalsNoCase(host, site.siteTopHost)) return {Kind::NotOnSite, {}};

    std::string_view object = parts->object;
    std::string_view id;
    // The item path is compared without case, and the ID runs to the next "&" or "?", so
    // "/jp/auction/abc123?x=1" gives "abc123".
    if (equalsNoCase(object.substr(0, kItemPath.size()), kItemPath)) {
        id = cutBeforeAny(object.substr(kItemPath.size()), "&?");
    } else if (auto pos = findText(object, "?aID="); pos != std::string_view::npos) {
        id = cutBeforeAny(object.substr(pos + 5), "&?");
    }
    // An on-site address with no ID, or an empty one, counts as a plain site page.
    if (id.empty()) return {Kind::SitePage, {}};
    return {Kind::Auction, std::string(id)};
}

SellerUrlOutcome recognizeSellerUrl(const SiteConfig& site, std::string_view address) {
    using Kind = SellerUrlOutcome::Kind;
    auto parts = splitAddress(trimmed(address, kLineBlanks));
    if (!parts) return {Kind::NotAnAddress, {}};
    // Any host containing the site domain as a substring is accepted.
    if (findText(parts->host, site.siteDomain) == std::string_view::npos)
        return {Kind::NotSellerPage, {}};

    std::string_view object = parts->object;
    std::string_view id;
    // A "/jp/user/" path is tried before a "userID=" query; either ID then runs to the first "&",
    // "?" or ";".
    if (auto pos = findText(object, "/jp/user/"); pos != std::string_view::npos) {
        id = object.substr(pos + 9);
    } else if (pos = findText(object, "userID="); pos != std::string_view::npos) {
        id = object.substr(pos + 7);
    }
    id = cutBeforeAny(id, "&?;");
    if (id.empty()) return {Kind::NotSellerPage, {}};
    return {Kind::Seller, std::string(id)};
}

std::optional<LearnedServer> learnServer(std::string_view finalAddress) {
    // Only the host of the final address may teach: a login or error page that merely carries
    // an item-page address in its query must not become the item's page prefix.
    if (!finalAddress.starts_with(kPageHostStart)) return std::nullopt;
    std::string_view label = finalAddress.substr(kPageHostStart.size());
    auto dot = label.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto number = parseDecimal(leadingDigits(label.substr(0, dot)));
    if (!number || *number == 0) return std::nullopt;

    std::string_view beforeQuery =
        finalAddress.substr(0, std::min(finalAddress.find('?'), finalAddress.size()));
    auto slash = beforeQuery.rfind('/');
    return LearnedServer{*number, std::string(finalAddress.substr(0, slash + 1))};
}

std::string itemLinkTail(const SiteConfig& site) {
    return concat({".", site.siteTopHost, kItemPath});
}

std::optional<AuctionLink> auctionLinkFromHref(const SiteConfig& site, std::string_view href) {
    if (!href.starts_with(kPageHostStart)) return std::nullopt;
    std::string_view rest = href.substr(kPageHostStart.size());
    // Digits after "page" are the server number; with none the link names the plain host, and the
    // rest must then start with the ".<top host>/jp/auction/" tail.
    std::string_view digits = leadingDigits(rest);
    rest.remove_prefix(digits.size());
    std::string tail = itemLinkTail(site);
    if (!rest.starts_with(tail)) return std::nullopt;

    std::string_view id = cutBeforeAny(rest.substr(tail.size()), "?");
    // The ID, taken up to any "?", is kept only when it has 1 to 14 bytes.
    if (id.empty() || id.size() > 14) return std::nullopt;
    AuctionLink link;
    if (!digits.empty()) {
        auto number = parseDecimal(digits);
        // Digits too many for an int reject the link rather than giving server 0.
        if (!number) return std::nullopt;
        link.serverNumber = *number;
    }
    link.auctionId = id;
    return link;
}

std::vector<AuctionLink> findAuctionLinks(const SiteConfig& site, std::string_view page) {
    // Only exact lower-case anchors with href as the first attribute in double quotes are matched.
    constexpr std::string_view kAnchor = "<a href=\"";
    std::vector<AuctionLink> links;
    for (std::size_t pos = page.find(kAnchor); pos != std::string_view::npos;
         pos = page.find(kAnchor, pos)) {
        pos += kAnchor.size();
        auto close = page.find('"', pos);
        // An href with no closing quote ends the scan, so no later anchor is looked at.
        if (close == std::string_view::npos) break;
        if (auto link = auctionLinkFromHref(site, page.substr(pos, close - pos)))
            links.push_back(std::move(*link));
        // Scanning resumes after the closing quote, so the text inside an href value is never
        // searched for another anchor.
        pos = close + 1;
    }
    return links;
}

}  // namespace sorvikan::core
