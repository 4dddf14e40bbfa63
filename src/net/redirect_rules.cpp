/*
 * Finds where a response points next by plain text search: locationValue scans raw header lines
 * for Location, and metaRefreshAddress scans the HTML head for a refresh meta tag with zero delay
 * and takes its url= value.
 */
#include "net/redirect_rules.h"

#include "core/ascii_text.h"
#include "core/html_entities.h"

namespace sorvikan::net {
namespace {

// A refresh's delay, the text before its ";" or ",": only one that takes effect at once sends
// the browser on; after a delay the page is shown first, so it is the answer.
bool isImmediate(std::string_view content) {
    // The delay ends at the first ";" or ",", or at the end when there is neither. Example: " 0.0;
    // url=a" gives "0.0", which passes, while "5;url=a" and an empty delay fail.
    std::string_view delay =
        core::trimmed(content.substr(0, content.find_first_of(";,")), " \t\r\n\v\f");
    if (delay.empty() || delay.front() < '0' || delay.front() > '9') return false;
    bool fraction = false;
    for (char c : delay) {
        // Only zeros and at most one dot are allowed after a leading digit, so "0", "00" and "0."
        // count as immediate but ".0" does not.
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c != '0') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string locationValue(std::string_view rawHeaders) {
    constexpr std::string_view kName = "Location:";
    while (!rawHeaders.empty()) {
        std::size_t end = rawHeaders.find('\n');
        std::string_view line = rawHeaders.substr(0, end);
        if (line.starts_with(kName))
            return std::string(core::trimmed(line.substr(kName.size()), " \t\r\n\v\f"));
        if (end == std::string_view::npos) break;
        rawHeaders.remove_prefix(end + 1);
    }
    return {};
}

std::optional<std::string> metaRefreshAddress(std::string_view body) {
    std::size_t headEnd = body.find("</head");
    if (headEnd == std::string_view::npos) headEnd = body.find("</HEAD");
    if (headEnd == std::string_view::npos) return std::nullopt;
    std::string_view head = body.substr(0, headEnd);

    constexpr std::string_view kMeta = "<meta";
    constexpr std::string_view kRefresh = "http-equiv=\"refresh\"";
    constexpr std::string_view kContent = "content=\"";
    constexpr std::string_view kUrl = "url=";
    std::size_t pos = 0;
    while (true) {
        std::size_t start = head.find(kMeta, pos);
        if (start == std::string_view::npos) return std::nullopt;
        std::size_t close = head.find('>', start + kMeta.size());
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view tag = head.substr(start + kMeta.size(), close - start - kMeta.size());
        pos = close + 1;
        // Metas that are not refreshes, or lack a quoted content, are skipped; but the first
        // refresh that has content decides the outcome, since a delayed or address-less one
        // returns nullopt.
        if (tag.find(kRefresh) == std::string_view::npos) continue;
        std::size_t contentStart = tag.find(kContent);
        if (contentStart == std::string_view::npos) continue;
        contentStart += kContent.size();
        std::size_t contentEnd = tag.find('"', contentStart);
        if (contentEnd == std::string_view::npos) continue;
        std::string content(tag.substr(contentStart, contentEnd - contentStart));
        if (!isImmediate(content)) return std::nullopt;
        // The added space lets the address end at the first space even when it runs to the end of
        // the content; example: "0;url=/next" yields "/next". Only lower-case "url=" is found.
        content += ' ';
        std::size_t url = content.find(kUrl);
        if (url == std::string::npos) return std::nullopt;
        url += kUrl.size();
        std::string address = content.substr(url, content.find(' ', url) - url);
        if (address.empty()) return std::nullopt;
        // The attribute is HTML: "&amp;" in it is the page's way of writing "&".
        return core::decodeEntities(address);
    }
}

}  // namespace sorvikan::net
