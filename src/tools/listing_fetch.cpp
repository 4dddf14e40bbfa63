/*
 * Wraps one search-result job for the import page and maps the page-limit slider to and from
 * limits. A call to start makes the job, tick is the timer's poll, and finishNow or retry end or
 * replace it. Entries reach the found list only through handOver, which m_handedOver guards so
 * each job hands over once. The limit is read from the settings at construction and written back
 * at destruction.
 */
#include "tools/listing_fetch.h"

#include <utility>

#include "core/settings.h"
#include "core/text_table.h"

namespace sorvikan::tools {

int pageLimitPosition(std::int32_t limit) {
    const int last = static_cast<int>(kPageLimitSteps.size()) - 1;
    // 0 is tested before the check below 1 because it means no limit and belongs at the last
    // position, not the first.
    if (limit == 0) return last;
    if (limit < 1) return 0;
    int position = 0;
    // The last step (0) is left out of the comparison. For a limit of 25 the last step not above
    // it is 20, at position 11.
    for (int p = 0; p < last; ++p)
        if (kPageLimitSteps[static_cast<std::size_t>(p)] <= limit) position = p;
    return position;
}

std::int32_t pageLimitAt(int position) {
    const int last = static_cast<int>(kPageLimitSteps.size()) - 1;
    if (position < 0) position = 0;
    if (position > last) position = last;
    return kPageLimitSteps[static_cast<std::size_t>(position)];
}

ListingFetch::ListingFetch(net::ConnectionInfo connection, core::SiteConfig site,
                           std::vector<std::string> addresses, core::Settings& settings)
    : m_connection(std::move(connection)),
      m_site(std::move(site)),
      m_addresses(std::move(addresses)),
      m_settings(settings),
      m_limit(settings.getInt(kSection, "MaxPages", 0)) {}

ListingFetch::~ListingFetch() {
    stopAndWait();
    m_settings.setInt(kSection, "MaxPages", m_limit);
}

void ListingFetch::start() {
    stopAndWait();
    m_job = std::make_unique<site::SearchResultJob>(m_connection, m_site, m_addresses, m_limit);
    // A new job's entries are not handed over yet, so canProceed is false until the poll takes
    // them.
    m_handedOver = false;
    m_job->Start();
}

bool ListingFetch::running() const {
    return m_job && m_job->IsStarted() && !m_job->IsFinished();
}

bool ListingFetch::tick() {
    if (!m_job || m_handedOver) return false;
    // While the job runs the timer keeps going; once it ends the entries are taken and the timer
    // may stop.
    if (!m_job->IsFinished()) return true;
    handOver();
    return false;
}

void ListingFetch::finishNow() {
    if (!m_job) return;
    stopAndWait();
    handOver();
}

void ListingFetch::retry() {
    stopAndWait();
    m_job.reset();
    start();
}

void ListingFetch::setSliderPosition(int position) {
    m_limit = pageLimitAt(position);
    // Without a job the limit is only kept for the next start.
    if (m_job) m_job->setPageLimit(m_limit);
}

bool ListingFetch::canProceed() const {
    // Ended is not enough: until the poll hands a retried job's entries over, the found list is
    // the earlier job's, which going on would take.
    return m_job && m_handedOver && !m_found.empty();
}

void ListingFetch::stopAndWait() {
    // Only a started, unfinished job is cancelled; any other job is left as it is.
    if (!running()) return;
    m_job->Cancel();
    m_job->Wait();
}

void ListingFetch::handOver() {
    if (m_handedOver) return;
    // Waiting first makes sure the job has stopped before its entries are taken.
    m_job->Wait();
    m_found = m_job->takeEntries();
    m_handedOver = true;
}

std::string ListingFetch::resultText() const {
    // Before the first start and while the job runs, the page shows no result.
    if (!m_job || running()) return {};
    if (m_job->IsCancelled()) return std::string(core::text(core::TextId::RunInterrupted));
    if (m_job->failed())
        return std::string(core::text(core::TextId::RunFailed)) + "\n" + m_job->errorMessage();
    return std::string(core::text(core::TextId::RunSucceeded));
}

std::string ListingFetch::limitText() const {
    return m_limit == 0 ? std::string(core::text(core::TextId::NoLimit)) : std::to_string(m_limit);
}

std::string ListingFetch::progressText() const {
    const int pages = m_job ? m_job->pagesRead() : 0;
    const int found = m_job ? m_job->newEntries() : 0;
    return core::textf(core::TextId::ImportPageProgress, pages, found);
}

std::string ListingFetch::foundText() const {
    return core::textf(core::TextId::AuctionsRecognised, static_cast<int>(m_found.size()));
}

}  // namespace sorvikan::tools
