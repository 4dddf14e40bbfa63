/*
 * Carries out one auction's thumbnail work on a worker thread. downloadItemPage fetches the item
 * page and chooseThumbnail picks the picture. The job then either takes a built-in card, or
 * downloads the picture and has the codec shrink it. Results stay in members that outcome() reads
 * once the thread has ended, and applyThumbnail hands them to the item on the owner thread. A
 * cancel during either fetch ends the run as a success with no picture.
 */
#include "site/thumbnail_job.h"

#include <utility>

#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/builtin_pictures.h"
#include "site/item_page_download.h"
#include "site/thumbnail_picker.h"

namespace sorvikan::site {

ThumbnailJob::ThumbnailJob(net::ConnectionInfo connection, core::SiteConfig site,
                           std::string auctionId, std::int32_t serverNumber,
                           bool outOfYahooThumbnail, std::shared_ptr<const ImageCodec> codec)
    : WorkerJob(net::JobKind::Thumbnail, std::move(connection), std::move(auctionId)),
      m_site(std::move(site)),
      m_knownServer(serverNumber),
      m_outOfYahoo(outOfYahooThumbnail),
      m_codec(std::move(codec)) {}

// Every failure after the page is read reports the same no-picture text, whatever the cause.
bool ThumbnailJob::fail() {
    setError(std::string(core::text(core::TextId::NoPicture)));
    return false;
}

bool ThumbnailJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    if (!requireClient()) return false;
    ItemPageDownload download = downloadItemPage(*client(), m_site, key(), m_knownServer);
    // These are stored before the status check, so outcome() carries them on failure and on cancel
    // too.
    m_serverNumber = download.serverNumber;
    m_pagePrefix = download.pagePrefix;
    if (download.status == core::FetchStatus::Failed) {
        setError(std::move(download.error));
        return false;
    }
    if (download.status == core::FetchStatus::Cancelled) {
        trace.setSucceeded();
        return true;
    }
    m_pageText = std::move(download.page);
    addPage();

    // The page prefix completes relative picture addresses.
    ThumbnailChoice choice =
        chooseThumbnail(m_pageText, m_site.siteDomain, m_outOfYahoo, download.pagePrefix);
    m_pictureAddress = choice.address;
    switch (choice.kind) {
        // A page without the seller-question link is treated as a failure, not as a page without a
        // picture.
        case ThumbnailChoice::Kind::NoMarker:
            return fail();
        case ThumbnailChoice::Kind::NoPicture:
            m_picture = std::string(builtinPicture(kNoPictureCard));
            break;
        case ThumbnailChoice::Kind::OutsidePicture:
            m_picture = std::string(builtinPicture(kOutsidePictureCard));
            break;
        case ThumbnailChoice::Kind::Picture: {
            std::string bytes, error;
            // The larger body limit is for the picture only. It is set back before the result is
            // checked, so every later request from this client runs under the page limit again.
            client()->setBodyLimit(net::HttpClient::BodyLimit::Picture);
            const bool fetched = net::fetchBytesByAddress(*client(), choice.address, bytes, error);
            client()->setBodyLimit(net::HttpClient::BodyLimit::Page);
            if (!fetched) {
                // A fetch that failed because of a cancel counts as a success, with no picture and
                // no error.
                if (!client()->isCancelled()) return fail();
                trace.setSucceeded();
                return true;
            }
            addPage();
            if (!m_codec) return fail();
            m_picture = m_codec->makeThumbnail(bytes);
            // An empty result means the codec could not make a thumbnail from the bytes.
            if (!m_picture) return fail();
            break;
        }
    }
    trace.setSucceeded();
    return true;
}

core::ThumbnailOutcome ThumbnailJob::outcome() const {
    core::ThumbnailOutcome outcome;
    // The page text is not part of the outcome; only the status, error, picture and server details
    // pass to the item.
    outcome.cancelled = IsCancelled();
    outcome.failed = failed();
    outcome.error = errorMessage();
    outcome.picture = m_picture;
    outcome.serverNumber = m_serverNumber;
    outcome.pageUrlPrefix = m_pagePrefix;
    return outcome;
}

void applyThumbnail(core::AucItem& item, const ThumbnailJob& job) {
    item.applyThumbnailOutcome(job.outcome());
}

}  // namespace sorvikan::site
