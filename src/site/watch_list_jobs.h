#pragma once

// The watch-list jobs, run one at a time by the tools' runners: reading the signed-in user's
// watch list, and adding one auction to it. Neither signs in: the site's pages are asked with
// the cookies of the last login.

#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/worker_job.h"

namespace sorvikan::site {

class WatchListGetJob final : public net::WorkerJob {
public:
    WatchListGetJob(net::ConnectionInfo connection, core::SiteConfig site);

    // Once the thread has ended: the watched auctions in the site's order.
    const std::vector<std::string>& auctionIds() const { return m_auctionIds; }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    std::vector<std::string> m_auctionIds;
};

class WatchListAddJob final : public net::WorkerJob {
public:
    WatchListAddJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId);

    const std::string& auctionId() const { return key(); }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
};

}  // namespace sorvikan::site
