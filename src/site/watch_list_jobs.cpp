/*
 * Two worker jobs for the site's watch list. WatchListGetJob fetches the status page, follows its
 * watch-list link and then each page's next link, and collects auction ids into m_auctionIds.
 * WatchListAddJob fetches the auction's item page, follows its add link and turns the answer page
 * into an error text when the site refuses. In both jobs a fetch failure goes through
 * endAfterFetchFailure, and a page that cannot be read sets the bad-response error.
 */
#include "site/watch_list_jobs.h"

#include <set>
#include <utility>

#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/link_address.h"
#include "site/page_text.h"
#include "site/watch_list_reader.h"

namespace sorvikan::site {

WatchListGetJob::WatchListGetJob(net::ConnectionInfo connection, core::SiteConfig site)
    : WorkerJob(net::JobKind::WatchListGet, std::move(connection), std::string()),
      m_site(std::move(site)) {}

bool WatchListGetJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    // The error is taken by reference and moved into the failure path, so it must not be used
    // after this call.
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };

    std::string page, error;
    if (!net::fetchTextByGet(*http, m_site.myStatusHost, "/jp/show/mystatus", 80, page, error))
        return stopped(error);
    addPage();
    // The link is completed against the client's final address, so a relative link resolves from
    // wherever the request ended up.
    std::string address = absoluteAddress(http->finalAddress(), readWatchListLink(page));
    // An empty address here means the status page held no watch-list link.
    if (address.empty()) {
        setError(std::string(core::text(core::TextId::BadResponse)));
        return false;
    }

    // A page that names itself, or an earlier one, as the next would make the loop endless.
    std::set<std::string> visited;
    // insert answers false for an address already seen. For example, pages A, B, A: the third
    // round stops the loop with the ids of A and B, and the job succeeds.
    while (!address.empty() && visited.insert(address).second) {
        // Each page overwrites m_pageText, so after the loop it holds the last page fetched.
        if (!net::fetchTextByAddress(*http, address, m_pageText, error)) return stopped(error);
        addPage();
        WatchListPage reading = readWatchListPage(m_pageText);
        if (reading.kind == WatchListPage::Kind::Invalid) {
            setError(std::string(core::text(core::TextId::BadResponse)));
            return false;
        }
        // The cancel check comes after the page is read but before its ids are taken, so a page
        // fetched during a cancel adds nothing.
        if (http->isCancelled()) break;
        // An empty page ends the list as a success.
        if (reading.kind == WatchListPage::Kind::Empty) break;
        for (std::string& id : reading.auctionIds) m_auctionIds.push_back(std::move(id));
        // Without a next link the address becomes empty and the loop ends.
        address = reading.nextLink.empty()
                      ? std::string()
                      : absoluteAddress(http->finalAddress(), reading.nextLink);
    }
    trace.setSucceeded();
    return true;
}

WatchListAddJob::WatchListAddJob(net::ConnectionInfo connection, core::SiteConfig site,
                                 std::string auctionId)
    : WorkerJob(net::JobKind::WatchListAdd, std::move(connection), std::move(auctionId)),
      m_site(std::move(site)) {}

bool WatchListAddJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };

    std::string error;
    // The auction id is URL-encoded because it becomes part of the request path.
    if (!net::fetchTextByGet(*http, m_site.itemPageHost(), "/jp/auction/" + UrlEncode(key()), 80,
                             m_pageText, error))
        return stopped(error);
    addPage();
    const std::string link = absoluteAddress(http->finalAddress(), readWatchAddLink(m_pageText));
    if (link.empty()) {
        setError(std::string(core::text(core::TextId::BadResponse)));
        return false;
    }
    if (!net::fetchTextByAddress(*http, link, m_pageText, error)) return stopped(error);
    addPage();
    // An empty text means the site accepted the addition.
    const std::string failure = watchAddError(readWatchAddAnswer(m_pageText));
    if (!failure.empty()) {
        setError(failure);
        return false;
    }
    trace.setSucceeded();
    return true;
}

}  // namespace sorvikan::site
