#pragma once

// The piracy report: the auction's review page carries the site's report form, which the job
// sends with the piracy category. The site's answer stays in the job (pageText) for the batch
// report.

#include <string>
#include <string_view>

#include "core/site_config.h"
#include "net/worker_job.h"

namespace sorvikan::site {

// The report form's action on the review page; empty when the page has no report form.
std::string readReportFormAction(std::string_view reviewPage);

// The form body: the auction and the category code of pirated goods.
std::string pirateReportBody(std::string_view auctionId);

class PirateReportJob final : public net::WorkerJob {
public:
    PirateReportJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId);

    const std::string& auctionId() const { return key(); }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
};

}  // namespace sorvikan::site
