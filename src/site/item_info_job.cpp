/*
 * Run works on the job's own thread. It fetches the item page through downloadItemPage, keeps the
 * server number and page prefix it learnt, reads the page, recognises a sign-in answer and drafts
 * the display page for auction pages. applyItemInfo works on the owner thread once Run has ended.
 * It copies the status and the reading into the auction, with or without the job's display draft.
 */
#include "site/item_info_job.h"

#include <utility>

#include "core/auc_item.h"
#include "core/ole_date.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "site/bid_page_reader.h"
#include "site/item_page_download.h"

namespace sorvikan::site {

ItemInfoJob::ItemInfoJob(net::ConnectionInfo connection, core::SiteConfig site,
                         std::string auctionId, std::int32_t serverNumber,
                         std::shared_ptr<const core::Clock> clock)
    : WorkerJob(net::JobKind::AucItem, std::move(connection), std::move(auctionId)),
      m_site(std::move(site)),
      m_knownServer(serverNumber),
      m_clock(clock ? std::move(clock) : std::make_shared<const core::SystemClock>()) {}

bool ItemInfoJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    if (!requireClient()) return false;
    const auto start = std::chrono::steady_clock::now();
    ItemPageDownload download = downloadItemPage(*client(), m_site, key(), m_knownServer);
    // Kept before the status is checked, so what the download learnt stays with the job even when
    // the fetch failed.
    m_serverNumber = download.serverNumber;
    m_pagePrefix = std::move(download.pagePrefix);
    if (download.status == core::FetchStatus::Failed) {
        setError(std::move(download.error));
        return false;
    }
    // A cancelled fetch matches neither branch: nothing is read, and Run still returns true.
    if (download.status == core::FetchStatus::Succeeded) {
        noteAnswerDate(start);
        // Timed from before the download, so any redirection and the numbered-server attempt are
        // included.
        m_fetchTime = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        m_pageText = std::move(download.page);
        addPage();
        m_reading = readItemPage(m_pageText, m_clock->nowLocal());
        // Only a page that is not an auction's counts: a seller may well write "please sign
        // in" into a description.
        if (m_reading.kind != ItemPageReading::Kind::Auction && isSignInPage(m_pageText)) {
            m_signedOut = true;
            // The reading is emptied so that nothing from the sign-in page is applied to the
            // auction.
            m_reading = {};
            setError(std::string(core::text(core::TextId::SessionExpiredOnRefresh)));
            return false;
        }
        // Other page kinds leave the draft's html empty, and applyInfo depends on that to pass no
        // draft.
        if (m_reading.kind == ItemPageReading::Kind::Auction)
            m_display = draftDisplayPage(m_pageText);
    }
    trace.setSucceeded();
    return true;
}

namespace {

void applyInfo(core::AucItem& item, const ItemInfoJob& job, DisplayPageDraft* draft) {
    // The status starts as Done with no message, so a cancelled job ends as Done and keeps the
    // auction's fields unchanged.
    item.AucItemValue = core::JobStatus::Done;
    item.AucItemMsg.clear();
    if (job.IsCancelled()) return;
    if (job.failed()) {
        item.AucItemValue = core::JobStatus::Failed;
        item.AucItemMsg = job.errorMessage();
        return;
    }
    // A page that was not read as an auction has no draft.
    if (draft && draft->html.empty()) draft = nullptr;
    applyItemPage(item, job.reading(), job.pageText(), job.serverNumber(), job.pagePrefix(), draft);
}

}  // namespace

void applyItemInfo(core::AucItem& item, const ItemInfoJob& job) {
    applyInfo(item, job, nullptr);
}

void applyItemInfo(core::AucItem& item, ItemInfoJob& job) {
    // Passes a pointer to the job's own draft, so the job must outlive this call.
    applyInfo(item, job, &job.displayDraft());
}

}  // namespace sorvikan::site
