/*
 * Builds one site page by appending pieces in a fixed order: a head declaring its code page, the
 * caller's extraHead, the escaped title with the site's suffix, the raw body, and then
 * kCompletePageFooter.
 */
#include "sim/account_page.h"

#include "sim/site_page.h"

namespace sorvikan::sim {

std::string accountPage(std::string_view title, std::string_view body, std::string_view extraHead) {
    std::string page;
    page.reserve(body.size() + 600);
    page +=
        "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=EUC-JP\">\n";
    page += extraHead;
    page += "<TITLE>";
    page += htmlEscape(title);
    page += " - ソルビカン! オークション</TITLE>\n</HEAD>\n<BODY>\n";
    page += body;
    page += "\n<HR>\n<CENTER><SMALL>";
    page += kCompletePageFooter;
    page += "</SMALL></CENTER>\n</BODY>\n</HTML>\n";
    return page;
}

}  // namespace sorvikan::sim
