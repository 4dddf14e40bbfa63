/*
 * Fetches the product server's version file over HTTP on port 80 into the job's page text. Reading
 * what the file says is left to other code.
 */
#include "site/version_check_job.h"

#include <utility>

#include "core/text_table.h"
#include "net/http_client.h"
#include "net/page_fetch.h"

namespace sorvikan::site {

VersionCheckJob::VersionCheckJob(net::ConnectionInfo connection, core::SiteConfig site)
    : WorkerJob(net::JobKind::VersionCheck, std::move(connection), std::string()),
      m_site(std::move(site)) {}

bool VersionCheckJob::Run() {
    net::HttpClient* http = requireClient();
    if (!http) return false;
    std::string error;
    if (!net::fetchTextByGet(*http, m_site.productServerHost, "/sorvikan_version.ini", 80,
                             m_pageText, error)) {
        // A failure after a cancel ends the run as a success with no error set.
        if (http->isCancelled()) return true;
        setError(std::move(error));
        return false;
    }
    addPage();
    return true;
}

}  // namespace sorvikan::site
