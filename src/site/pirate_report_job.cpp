/*
 * Sends a piracy report for one auction. readReportFormAction finds the report form's action on
 * the review page, and pirateReportBody builds the form body. PirateReportJob::Run fetches the
 * review page, accepts the action only if its scheme is http or https, and posts the body there.
 * The last page fetched stays in m_pageText.
 */
#include "site/pirate_report_job.h"

#include <utility>

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/page_cursor.h"
#include "site/page_text.h"

namespace sorvikan::site {

using namespace core::literals;

std::string readReportFormAction(std::string_view reviewPage) {
    PageCursor cursor(reviewPage, true);
    std::string action;
    // Between searches forward from the end of the button label, so only a form opening after the
    // label is found; the search ignores case, so "FORM METHOD=POST" also matches.
    if (cursor.Find(">違反商品として申告する<"_sj, true))
        cursor.Between("<form method=post action=\"", "\"", action);
    return core::decodeEntities(action);
}

std::string pirateReportBody(std::string_view auctionId) {
    // Encoded so that an odd ID stays one value and cannot add fields of its own.
    return "aID=" + UrlEncode(auctionId) + "&rating=1005";
}

PirateReportJob::PirateReportJob(net::ConnectionInfo connection, core::SiteConfig site,
                                 std::string auctionId)
    : WorkerJob(net::JobKind::ViolationReport, std::move(connection), std::move(auctionId)),
      m_site(std::move(site)) {}

bool PirateReportJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };

    std::string error;
    const std::string reviews =
        "http://" + m_site.itemPageHost() + "/jp/show/reviews?aID=" + UrlEncode(key());
    // The review page goes into m_pageText and is replaced below by the answer to the post.
    if (!net::fetchTextByAddress(*http, reviews, m_pageText, error)) return stopped(error);
    addPage();
    const auto action = core::splitAddress(readReportFormAction(m_pageText));
    // An empty or unreadable action gives no address; any scheme other than http or https is
    // refused as a bad response.
    if (!action || (action->scheme != "http" && action->scheme != "https")) {
        setError(std::string(core::text(core::TextId::BadResponse)));
        return false;
    }
    // The post goes to the host, path and port taken from the action, not to the review page's
    // host.
    if (!net::fetchTextByPost(*http, action->host, action->object, action->port,
                              pirateReportBody(key()), m_pageText, error))
        return stopped(error);
    addPage();
    trace.setSucceeded();
    return true;
}

}  // namespace sorvikan::site
