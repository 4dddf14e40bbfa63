/*
 * Finds the address of a link named by marker text and tests pages for text. markedLink moves a
 * case-insensitive PageCursor to the end of the marker, then back to the nearest link opening
 * before it, and takes the quoted address after that opening.
 */
#include "site/marked_link.h"

#include "core/html_entities.h"
#include "site/page_cursor.h"
#include "site/sjis_search.h"

namespace sorvikan::site {

std::string markedLink(std::string_view page, std::string_view marker) {
    PageCursor cursor(page, true);
    std::string link;
    // Find with skipPast leaves the cursor just after the marker, so FindBack can also find a link
    // opening that lies inside the marker text.
    if (!cursor.Find(marker, true) || !cursor.FindBack("<A HREF=\"") ||
        !cursor.Between("<A HREF=\"", "\"", link))
        return {};
    return core::decodeEntities(link);
}

bool pageContains(std::string_view page, std::string_view text) {
    return FindExact(page, text, 0) >= 0;
}

}  // namespace sorvikan::site
