#include "site/display_page.h"

#include "site/element_scanner.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::ptrdiff_t at = FindExact(text, from, 0);
    if (at < 0) return;
    std::string out;
    out.reserve(text.size());
    std::ptrdiff_t done = 0;
    while (at >= 0) {
        out.append(text, static_cast<std::size_t>(done), static_cast<std::size_t>(at - done));
        out += to;
        done = at + static_cast<std::ptrdiff_t>(from.size());
        at = FindExact(text, from, done);
    }
    out.append(text, static_cast<std::size_t>(done));
    text = std::move(out);
}

}  // namespace

std::string prepareDisplayPage(std::string_view page, std::string_view pageUrl) {
    std::string html;
    ElementScanner tables(page, 0, "table");
    std::string header;
    if (tables.NextElement(header)) {
        const auto end = static_cast<std::size_t>(tables.pos());
        const std::size_t start = end - header.size();
        html.reserve(page.size() - header.size() + pageUrl.size() + 32);
        html.append(page.substr(0, start));
        html.append(page.substr(end));
    } else {
        html.assign(page);
    }

    replaceAll(html, "dcdcdc", "ccccff");
    replaceAll(html, "ffcc33", "46a3ff");
    replaceAll(html, "ffe566", "46a3ff");

    std::ptrdiff_t head = FindNoCase(html, "</HEAD>", 0);
    if (head >= 0) {
        std::string base = "\r\n<BASE HREF=\"";
        base += pageUrl;
        base += "\">\r\n";
        html.insert(static_cast<std::size_t>(head), base);
    }
    return html;
}

}  // namespace sorvikan::site
