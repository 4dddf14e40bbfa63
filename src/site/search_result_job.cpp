/*
 * Imports search results. Run takes each start address in turn, reads one list page at a time and
 * follows its next-page link. It adds each entry to m_found and counts the new ones so that a
 * polling dialog can watch progress. The page limit is read again before each next-page decision,
 * so it can change while the job runs. Visited addresses are kept separately for each start
 * address.
 */
#include "site/search_result_job.h"

#include <unordered_set>
#include <utility>

#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"

namespace sorvikan::site {

SearchResultJob::SearchResultJob(net::ConnectionInfo connection, core::SiteConfig site,
                                 std::vector<std::string> startAddresses, std::int32_t pageLimit)
    : WorkerJob(net::JobKind::SearchResult, std::move(connection), std::string()),
      m_site(std::move(site)),
      m_startAddresses(std::move(startAddresses)),
      m_pageLimit(pageLimit) {}

bool SearchResultJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    for (const std::string& start : m_startAddresses) {
        std::string address = start;
        // A list whose next link leads back to a page already read would otherwise be read
        // round and round when there is no page limit.
        std::unordered_set<std::string> visited;
        while (!address.empty()) {
            // The requested address is recorded, not the address the client ended at.
            visited.insert(address);
            std::string page, error;
            const bool fetched = net::fetchTextByAddress(*http, address, page, error);
            // A cancelled job ends quietly with what it has found.
            if (http->isCancelled()) {
                trace.setSucceeded();
                return true;
            }
            if (!fetched) {
                setError(std::move(error));
                return false;
            }
            addPage();
            const std::string pageAddress =
                http->finalAddress().empty() ? address : http->finalAddress();
            ListingPageReading reading = readListingPage(m_site, page, pageAddress);
            // The page is kept even when it does not read as a list page.
            m_pageText = std::move(page);
            if (!reading.valid) {
                setError(std::string(core::text(core::TextId::BadResponse)));
                return false;
            }
            for (SearchResultEntry& entry : reading.entries)
                if (m_found.add(std::move(entry)))
                    m_newEntries.fetch_add(1, std::memory_order_relaxed);

            // Cleared first, so an empty or refused next link ends this start address.
            address.clear();
            const std::int32_t limit = m_pageLimit.load();
            // Example: with a limit of 3 and two start addresses, the first list reads pages 1 to
            // 3; pagesRead is then 3, so the second start address reads only its first page.
            if ((limit <= 0 || pagesRead() < limit) && !visited.contains(reading.next))
                address = std::move(reading.next);
        }
    }
    trace.setSucceeded();
    return true;
}

}  // namespace sorvikan::site
