/*
 * Reads an auction's detailed bid log page by page into the job's BidHistory, whose id, title and
 * winner the constructor fills in. Run follows each page's next link until a page has none, an
 * address comes round again, a fetch or reading fails, or the client is cancelled.
 * makeBidHistoryJob passes the item's highest bidder as winner only once the item has ended.
 */
#include "site/bid_history_job.h"

#include <set>
#include <utility>

#include "core/auc_item.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/bid_log_reader.h"
#include "site/link_address.h"
#include "site/page_text.h"

namespace sorvikan::site {

BidHistoryJob::BidHistoryJob(net::ConnectionInfo connection, core::SiteConfig site,
                             std::string auctionId, std::string title, std::string winner,
                             std::shared_ptr<const core::Clock> clock)
    : WorkerJob(net::JobKind::BidHistory, std::move(connection), auctionId),
      m_site(std::move(site)),
      m_clock(clock ? std::move(clock) : std::make_shared<const core::SystemClock>()) {
    m_history.auctionId = std::move(auctionId);
    m_history.Title = std::move(title);
    m_history.winner = std::move(winner);
}

bool BidHistoryJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    // Taken once, so every page's dates are read against the same moment.
    const core::OleDate now = m_clock->nowLocal();
    std::string address = "http://" + m_site.itemPageHost() +
                          "/jp/show/bid_hist?aID=" + UrlEncode(key()) + "&typ=log";
    // A page that names itself, or an earlier one, as the next would make the loop endless.
    std::set<std::string> visited;
    while (!address.empty() && visited.insert(address).second) {
        std::string error;
        if (!net::fetchTextByAddress(*http, address, m_pageText, error)) {
            // A cancel ends the loop as a success: the trace is marked succeeded and the entries
            // of earlier pages stand.
            if (http->isCancelled()) break;
            setError(std::move(error));
            return false;
        }
        if (http->isCancelled()) break;
        addPage();
        BidLogPage reading = readBidLogPage(m_pageText, now);
        // One unreadable page fails the whole job with BadResponse instead of keeping what was
        // read and stopping.
        if (!reading.valid) {
            setError(std::string(core::text(core::TextId::BadResponse)));
            return false;
        }
        for (BidHistoryEntry& entry : reading.entries) m_history.add(std::move(entry));
        // The next link may be relative; it is resolved against the client's final address for
        // this page, not the address asked for.
        address = reading.nextLink.empty()
                      ? std::string()
                      : absoluteAddress(http->finalAddress(), reading.nextLink);
    }
    trace.setSucceeded();
    return true;
}

std::unique_ptr<BidHistoryJob> makeBidHistoryJob(net::ConnectionInfo connection,
                                                 const core::SiteConfig& site,
                                                 const core::AucItem& item,
                                                 std::shared_ptr<const core::Clock> clock) {
    return std::make_unique<BidHistoryJob>(std::move(connection), site, item.AuctionId, item.Title,
                                           item.Ended ? item.HighestBidder : std::string(),
                                           std::move(clock));
}

}  // namespace sorvikan::site
