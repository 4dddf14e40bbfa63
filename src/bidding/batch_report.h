#pragma once

// The result report of a batch that takes several auctions to the site one after another: a
// table with a title row per auction and, under it, what the site answered (or that the auction
// was not processed). CP932 HTML with LF line ends, shown in the result window as "result.html".

#include <string>
#include <string_view>

namespace sorvikan::bidding {

class BatchReport {
public:
    BatchReport();

    // An auction the batch processed: its title row and the body of the site's answer. A job that
    // failed names its error above the body, so a failure never shows as an empty row.
    void addProcessed(std::string_view auctionId, std::string_view title,
                      std::string_view answerPage, std::string_view errorText = {});
    // An auction the batch did not reach, or stopped at.
    void addInterrupted(std::string_view auctionId, std::string_view title);
    void close();

    bool isClosed() const { return m_closed; }
    const std::string& text() const { return m_text; }

private:
    void addTitleRow(std::string_view auctionId, std::string_view title);

    std::string m_text;
    bool m_closed = false;
};

// The text between the page's "<BODY ...>" tag and its "</BODY", found without regard to case;
// "????????" when the body tag is there but cannot be delimited, nothing without one.
std::string answerBody(std::string_view page);

// Text made safe to stand in HTML: & < > " written as entities, line feeds as line breaks.
std::string htmlText(std::string_view text);

}  // namespace sorvikan::bidding
