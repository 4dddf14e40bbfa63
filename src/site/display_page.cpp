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

DisplayPageDraft draftDisplayPage(std::string_view page) {
    DisplayPageDraft draft;
    std::string& html = draft.html;
    // Room for the base element, so that finishing it moves the tail without a new block.
    constexpr std::size_t kBaseRoom = 256;
    ElementScanner tables(page, 0, "table");
    std::string header;
    if (tables.NextElement(header)) {
        const auto end = static_cast<std::size_t>(tables.pos());
        const std::size_t start = end - header.size();
        html.reserve(page.size() - header.size() + kBaseRoom);
        html.append(page.substr(0, start));
        html.append(page.substr(end));
    } else {
        html.reserve(page.size() + kBaseRoom);
        html.assign(page);
    }

    recolour(html, "dcdcdc", "ccccff");
    recolour(html, "ffcc33", "46a3ff");
    recolour(html, "ffe566", "46a3ff");

    std::ptrdiff_t head = FindNoCase(html, "</HEAD>", 0);
    if (head >= 0) draft.baseAt = static_cast<std::size_t>(head);
    return draft;
}

std::string finishDisplayPage(DisplayPageDraft draft, std::string_view pageUrl) {
    if (draft.baseAt == std::string::npos || draft.baseAt > draft.html.size())
        return std::move(draft.html);
    std::string base = "\r\n<BASE HREF=\"";
    base += pageUrl;
    base += "\">\r\n";
    draft.html.insert(draft.baseAt, base);
    return std::move(draft.html);
}

std::string prepareDisplayPage(std::string_view page, std::string_view pageUrl) {
    return finishDisplayPage(draftDisplayPage(page), pageUrl);
}

}  // namespace sorvikan::site
