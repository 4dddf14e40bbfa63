#pragma once

// The seller-information job: the seller's profile page names the rating page, which the job
// brings back and reads on its own thread; the owner thread copies the reading into every
// Person with that seller ID (applyPersonInfo).

#include <string>

#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/seller_rating_reader.h"

namespace sorvikan::core {
class Person;
}

namespace sorvikan::site {

class PersonInfoJob final : public net::WorkerJob {
public:
    PersonInfoJob(net::ConnectionInfo connection, core::SiteConfig site, std::string sellerId);

    const std::string& sellerId() const { return key(); }
    // Once the thread has ended: whether a rating page was kept (pageText() holds it) and
    // what it says.
    bool hasRatingPage() const { return m_hasRatingPage; }
    const SellerRatingReading& reading() const { return m_reading; }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    bool m_hasRatingPage = false;
    SellerRatingReading m_reading;
};

// Owner thread, after the job's thread has ended; call it for each Person with the job's
// seller ID. A cancelled job only ends the running status: a Person must not keep showing a
// job that no longer runs.
void applyPersonInfo(core::Person& person, const PersonInfoJob& job);

}  // namespace sorvikan::site
