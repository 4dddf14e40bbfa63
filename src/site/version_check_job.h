#pragma once

// The version check's request: the product server's version file, as text. What it says is
// read by the tools (tools/version_check.h).

#include "core/site_config.h"
#include "net/worker_job.h"

namespace sorvikan::site {

class VersionCheckJob final : public net::WorkerJob {
public:
    VersionCheckJob(net::ConnectionInfo connection, core::SiteConfig site);

    // Once the thread has ended without failure: pageText() holds the file.

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
};

}  // namespace sorvikan::site
