#include "net/redirect_rules.h"

#include "core/ascii_text.h"

namespace sorvikan::net {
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
        if (tag.find(kRefresh) == std::string_view::npos) continue;
        std::size_t contentStart = tag.find(kContent);
        if (contentStart == std::string_view::npos) continue;
        contentStart += kContent.size();
        std::size_t contentEnd = tag.find('"', contentStart);
        if (contentEnd == std::string_view::npos) continue;
        std::string content(tag.substr(contentStart, contentEnd - contentStart));
        content += ' ';
        std::size_t url = content.find(kUrl);
        if (url == std::string::npos) return std::nullopt;
        url += kUrl.size();
        std::string address = content.substr(url, content.find(' ', url) - url);
        if (address.empty()) return std::nullopt;
        return address;
    }
}

}  // namespace sorvikan::net
