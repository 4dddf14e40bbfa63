/*
 * Runs the seller-information job on its worker thread and hands its result to Person records. Run
 * fetches the seller's profile page and takes the rating link from it. It resolves that link
 * against the profile's final address, fetches the rating page and checks that the page is one of
 * the two known rating page forms. It then keeps the page text and its reading. applyPersonInfo
 * later maps the job's outcome onto one Person's status, message and rating.
 */
#include "site/person_info_job.h"

#include <utility>

#include "core/person.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/link_address.h"

namespace sorvikan::site {

PersonInfoJob::PersonInfoJob(net::ConnectionInfo connection, core::SiteConfig site,
                             std::string sellerId)
    : WorkerJob(net::JobKind::PersonInfo, std::move(connection), std::move(sellerId)),
      m_site(std::move(site)) {}

bool PersonInfoJob::Run() {
    // The trace is marked succeeded only on the paths that call setSucceeded.
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };

    std::string profile, error;
    // The profile is fetched by GET on port 80 from the seller list host, with the seller ID
    // appended to "/jp/user/".
    if (!net::fetchTextByGet(*http, m_site.sellerListHost, "/jp/user/" + key(), 80, profile, error))
        return stopped(error);
    addPage();
    const std::string link = findRatingLink(profile);
    // A profile without a rating link counts as an unexpected answer, not as a seller without
    // ratings.
    if (link.empty()) {
        setError(std::string(core::text(core::TextId::BadResponse)));
        return false;
    }
    // The profile page may name the rating page relative to itself.
    const std::string profileAddress =
        http->finalAddress().empty() ? core::sellerPageUrl(m_site, key()) : http->finalAddress();
    std::string rating;
    if (!net::fetchTextByAddress(*http, absoluteAddress(profileAddress, link), rating, error))
        return stopped(error);
    addPage();

    // A page without ratings is kept as is; a page with ratings must match the second form, or the
    // job fails.
    if (!isRatingPageWithoutRatings(rating)) {
        if (!isRatingPageWithRatings(rating)) {
            setError(std::string(core::text(core::TextId::BadResponse)));
            return false;
        }
        // A cancel after a valid rating page ends as success with nothing kept, so hasRatingPage
        // stays false.
        if (http->isCancelled()) {
            trace.setSucceeded();
            return true;
        }
    }
    m_pageText = std::move(rating);
    m_hasRatingPage = true;
    // The reading is taken from m_pageText, which now owns the text; rating was moved from.
    m_reading = readSellerRatingPage(m_pageText);
    trace.setSucceeded();
    return true;
}

void applyPersonInfo(core::Person& person, const PersonInfoJob& job) {
    // Done is set first so that every exit leaves the status no longer running, and any earlier
    // message is cleared.
    person.PersonInfoValue = core::JobStatus::Done;
    person.PersonInfoMsg.clear();
    if (job.IsCancelled()) return;
    if (job.failed()) {
        person.PersonInfoValue = core::JobStatus::Failed;
        person.PersonInfoMsg = job.errorMessage();
        return;
    }
    // A success without a rating page, the cancelled path in Run, leaves the Person's rating
    // untouched.
    if (!job.hasRatingPage()) return;
    applySellerRating(person, job.reading());
}

}  // namespace sorvikan::site
