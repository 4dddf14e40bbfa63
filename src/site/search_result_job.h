#pragma once

// The search-result import job: reads list pages from one or more start addresses, follows
// each list's next-page links while the page limit allows, and collects every auction once.
// A dialog runs it and polls its counters; nothing is posted when it ends.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/listing_page_reader.h"

namespace sorvikan::site {

class SearchResultJob final : public net::WorkerJob {
public:
    // pageLimit: list pages to read at most (all start addresses together; the first page of
    // every start address is always read); 0 or less for no limit.
    SearchResultJob(net::ConnectionInfo connection, core::SiteConfig site,
                    std::vector<std::string> startAddresses, std::int32_t pageLimit);

    const std::vector<std::string>& startAddresses() const { return m_startAddresses; }

    // Any thread, also while the job runs; the job reads it before each next-page decision.
    // Returns the previous limit.
    std::int32_t setPageLimit(std::int32_t limit) { return m_pageLimit.exchange(limit); }
    std::int32_t pageLimit() const { return m_pageLimit.load(); }

    // Any thread; both only grow.
    int pagesRead() const { return pageCount(); }
    std::int32_t newEntries() const { return m_newEntries.load(std::memory_order_relaxed); }

    // Once the thread has ended: the auctions found, in order of first appearance.
    const std::vector<SearchResultEntry>& entries() const { return m_found.entries(); }
    // Once the thread has ended: moves the entries out, leaving the job's list empty.
    std::vector<SearchResultEntry> takeEntries() { return m_found.take(); }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    const std::vector<std::string> m_startAddresses;
    std::atomic<std::int32_t> m_pageLimit;
    std::atomic<std::int32_t> m_newEntries{0};
    SearchResultList m_found;
};

}  // namespace sorvikan::site
