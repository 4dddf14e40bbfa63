#include "site/display_page.h"

#include "site/element_scanner.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

// Every colour is replaced by one of the same length, so the page is rewritten where it lies.
void recolour(std::string& text, std::string_view from, std::string_view to) {
    for (std::ptrdiff_t at = FindExact(text, from, 0); at >= 0;
         at = FindExact(text, from, at + static_cast<std::ptrdiff_t>(from.size())))
        text.replace(static_cast<std::size_t>(at), to.size(), to);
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
        html.reserve(page.size() + pageUrl.size() + 32);
        html.assign(page);
    }

    recolour(html, "dcdcdc", "ccccff");
    recolour(html, "ffcc33", "46a3ff");
    recolour(html, "ffe566", "46a3ff");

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
