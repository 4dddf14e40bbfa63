/*
 * Implements PageCursor, a 32-bit reading position over a borrowed page, and NextTextRun, the rule
 * for taking the first non-blank text between tags. The cursor's methods search from the position
 * through search, which is exact or case-free as the constructor chose. Each method moves the
 * position only after every lookup it needs has succeeded. NextText and FindText both use
 * NextTextRun, while TagText takes the next text even when it is blank.
 */
#include "site/page_cursor.h"

#include <algorithm>
#include <limits>

#include "site/page_text.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

// INT32_MAX, so any index up to the clipped page size fits in m_pos.
constexpr std::size_t kMaxPage = std::numeric_limits<std::int32_t>::max();

}  // namespace

// Positions are 32-bit; a page beyond that size is read only up to it, so every index the
// cursor can reach fits its position.
PageCursor::PageCursor(std::string_view page, bool noCase)
    : m_page(page.substr(0, std::min(page.size(), kMaxPage))), m_noCase(noCase) {}

std::ptrdiff_t PageCursor::search(std::string_view marker, std::ptrdiff_t from) const {
    return m_noCase ? FindNoCase(m_page, marker, from) : FindExact(m_page, marker, from);
}

bool PageCursor::Find(std::string_view marker, bool skipPast) {
    // After Skip or SetPos the position may lie outside the page, and the search then finds
    // nothing.
    std::ptrdiff_t at = search(marker, m_pos);
    if (at < 0) return false;
    // With skipPast the position can equal the page size; FindBack still accepts that and looks
    // back from the last byte.
    if (skipPast) at += static_cast<std::ptrdiff_t>(marker.size());
    m_pos = static_cast<std::int32_t>(at);
    return true;
}

bool PageCursor::FindBack(std::string_view marker) {
    // Position 0 has no byte before it, and a position beyond the page would start the backward
    // search outside it.
    if (m_pos <= 0 || static_cast<std::size_t>(m_pos) > m_page.size()) return false;
    std::ptrdiff_t at = FindBackward(m_page, marker, m_pos - 1, m_noCase);
    if (at < 0) return false;
    m_pos = static_cast<std::int32_t>(at);
    return true;
}

void PageCursor::Skip(std::int32_t count) {
    // The sum is formed in 64 bits and then clamped, so Skip(INT32_MAX) from position 10 gives
    // INT32_MAX instead of wrapping to a negative value.
    std::int64_t moved = std::int64_t{m_pos} + count;
    moved = std::clamp<std::int64_t>(moved, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    m_pos = static_cast<std::int32_t>(moved);
}

bool PageCursor::Between(std::string_view open, std::string_view close, std::string& out) {
    std::ptrdiff_t o = search(open, m_pos);
    if (o < 0) return false;
    std::ptrdiff_t inner = o + static_cast<std::ptrdiff_t>(open.size());
    // The closing marker is searched from the opening marker's end; with both markers "\"" over `a
    // "xy" b`, out is "xy" and the position moves past the second quote.
    std::ptrdiff_t c = search(close, inner);
    if (c < 0) return false;
    // out is written only once both markers are found, so on failure it keeps its previous
    // contents.
    out.assign(m_page, static_cast<std::size_t>(inner), static_cast<std::size_t>(c - inner));
    m_pos = static_cast<std::int32_t>(c + static_cast<std::ptrdiff_t>(close.size()));
    return true;
}

bool PageCursor::NextText(std::string& out) {
    std::ptrdiff_t end = NextTextRun(m_page, m_pos, out);
    if (end < 0) return false;
    m_pos = static_cast<std::int32_t>(end);
    return true;
}

bool PageCursor::FindText(std::string_view marker, std::string& out) {
    // FindNoCase is always used here, whatever m_noCase says.
    std::ptrdiff_t at = FindNoCase(m_page, marker, m_pos);
    if (at < 0) return false;
    std::ptrdiff_t end = NextTextRun(m_page, at + static_cast<std::ptrdiff_t>(marker.size()), out);
    if (end < 0) return false;
    m_pos = static_cast<std::int32_t>(end);
    return true;
}

bool PageCursor::TagText(std::string& out) {
    std::ptrdiff_t gt = FindChar(m_page, '>', m_pos);
    if (gt < 0) return false;
    std::ptrdiff_t begin = gt + 1;
    std::ptrdiff_t end = FindChar(m_page, '<', begin);
    // Without a following '<' the rest of the page is taken, and the position becomes the page
    // size.
    if (end < 0) end = static_cast<std::ptrdiff_t>(m_page.size());
    out.assign(TrimSpace(
        m_page.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
    m_pos = static_cast<std::int32_t>(end);
    return true;
}

std::ptrdiff_t NextTextRun(std::string_view page, std::ptrdiff_t s, std::string& out) {
    // A start at or past the end fails at once.
    if (s < 0 || static_cast<std::size_t>(s) >= page.size()) return -1;
    std::ptrdiff_t gt = FindChar(page, '>', s);
    while (gt >= 0) {
        std::ptrdiff_t begin = gt + 1;
        std::ptrdiff_t lt = FindChar(page, '<', begin);
        // Text after the last '>' has no closing '<' and is never returned.
        if (lt < 0) return -1;
        std::string_view run = TrimSpace(
            page.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(lt - begin)));
        if (!run.empty()) {
            out.assign(run);
            return lt;
        }
        // The next '>' is searched from the '<', which skips the tag in between. Example: over
        // "<b> </b>x<i>" from 0, the run " " trims to empty, the next '>' is at 7, the run "x" is
        // taken, and 9 is returned.
        gt = FindChar(page, '>', lt);
    }
    return -1;
}

}  // namespace sorvikan::site
