/*
 * Builds the batch's result page as one growing string. The constructor opens the HTML document
 * and its table, each add call appends a title row and a content row, and close appends the end
 * tags. A content row holds either the body cut from the site's answer page, with an escaped error
 * line above it, or the interrupted text.
 */
#include "bidding/batch_report.h"

#include "core/text_table.h"
#include "site/sjis_search.h"

namespace sorvikan::bidding {

BatchReport::BatchReport()
    : m_text(
          "<HTML><HEAD>\n<META http-equiv=\"Content-Type\" "
          "content=\"charset=Shift_JIS\"/>\n</HEAD><BODY>\n"
          "<TABLE BORDER>\n") {}

void BatchReport::addTitleRow(std::string_view auctionId, std::string_view title) {
    m_text.append("<TR BGCOLOR=\"#87CEFA\"><TD>\n<FONT SIZE=\"+1\"><B>\n");
    // Id and title are appended as given, while the error text goes through htmlText.
    m_text.append(auctionId).append(" - ").append(title);
    m_text.append("</B></FONT>\n</TD></TR>\n");
}

void BatchReport::addProcessed(std::string_view auctionId, std::string_view title,
                               std::string_view answerPage, std::string_view errorText) {
    addTitleRow(auctionId, title);
    m_text.append("<TR><TD>\n");
    if (!errorText.empty())
        m_text.append("<FONT COLOR=\"red\">").append(htmlText(errorText)).append("</FONT><BR>\n");
    m_text.append(answerBody(answerPage));
    m_text.append("<BR><BR></TD></TR>\n");
}

void BatchReport::addInterrupted(std::string_view auctionId, std::string_view title) {
    addTitleRow(auctionId, title);
    m_text.append("<TR><TD>\n")
        .append(core::text(core::TextId::Interrupted))
        .append("<BR><BR></TD></TR>\n");
}

void BatchReport::close() {
    // Closing twice appends the end tags only once.
    if (m_closed) return;
    m_text.append("</TABLE></BODY></HTML>");
    m_closed = true;
}

std::string answerBody(std::string_view page) {
    const std::ptrdiff_t tag = site::FindNoCase(page, "<BODY", 0);
    if (tag < 0) return {};
    const std::ptrdiff_t open = site::FindChar(page, '>', tag);
    // Example: a page with "<BODY" but no '>' after it gives the marker, while "<body
    // bgcolor=x>hi</body>" gives "hi".
    if (open < 0) return "????????";
    const std::ptrdiff_t close = site::FindNoCase(page, "</BODY", open + 1);
    if (close < 0) return "????????";
    // open + 1 skips the '>' itself, and the length stops just before the '<' of the closing tag.
    return std::string(page.substr(static_cast<std::size_t>(open + 1),
                                   static_cast<std::size_t>(close - open - 1)));
}

std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // None of these characters can be the second byte of a double-byte character.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "<BR>";
                break;
            // Carriage returns are dropped, so a CRLF pair yields a single <BR>.
            case '\r':
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace sorvikan::bidding
