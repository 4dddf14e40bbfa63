#include "site/element_scanner.h"

#include <algorithm>
#include <limits>

#include "site/sjis_search.h"

namespace sorvikan::site {

ElementScanner::ElementScanner(std::string_view page, std::int32_t start, std::string_view tagName)
    : m_page(page.substr(
          0, std::min<std::size_t>(page.size(), std::numeric_limits<std::int32_t>::max()))),
      m_pos(start) {
    m_open.reserve(tagName.size() + 1);
    m_open += '<';
    m_open += tagName;
    m_close.reserve(tagName.size() + 2);
    m_close += "</";
    m_close += tagName;
}

bool ElementScanner::NextElement(std::string& out) {
    std::ptrdiff_t open = FindNoCase(m_page, m_open, m_pos);
    if (open < 0) return false;
    std::ptrdiff_t end = elementEnd(open);
    if (end < 0) return false;
    out.assign(m_page, static_cast<std::size_t>(open), static_cast<std::size_t>(end - open));
    m_pos = static_cast<std::int32_t>(end);
    return true;
}

// Counts nesting instead of recursing into nested elements, so a page with thousands of
// unclosed tags cannot exhaust the stack. The next opening and closing patterns are kept while
// the scan has not passed them, so no stretch of the page is searched twice.
std::ptrdiff_t ElementScanner::elementEnd(std::ptrdiff_t open) const {
    constexpr std::ptrdiff_t kUnknown = -2;
    const auto openLength = static_cast<std::ptrdiff_t>(m_open.size());
    std::ptrdiff_t from = open + openLength;
    std::ptrdiff_t nextOpen = kUnknown, nextClose = kUnknown;
    std::ptrdiff_t depth = 1;
    for (;;) {
        if (nextClose == kUnknown || (nextClose >= 0 && nextClose < from))
            nextClose = FindNoCase(m_page, m_close, from);
        if (nextClose < 0) return -1;
        if (nextOpen == kUnknown || (nextOpen >= 0 && nextOpen < from))
            nextOpen = FindNoCase(m_page, m_open, from);
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            from = nextOpen + openLength;
            continue;
        }
        std::ptrdiff_t gt = FindChar(m_page, '>', nextClose);
        if (gt < 0) return -1;
        if (--depth == 0) return gt + 1;
        from = gt + 1;
    }
}

}  // namespace sorvikan::site
