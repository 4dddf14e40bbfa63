#pragma once

// The program's own HTTP session as the companion uses it: the site settings (hosts and the
// ConnectTo route), a cookie jar, the traffic dump folder, and the client factory for jobs.

#include <filesystem>
#include <memory>

#include "cli/cli_support.h"
#include "core/site_config.h"
#include "net/connection_info.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"

namespace sorvikan::cli {

class CliSession {
public:
    // Warnings about unusable site settings go to the context's error stream.
    explicit CliSession(const CliContext& context);

    const core::SiteConfig& site() const { return m_site; }
    net::InternetSession& session() { return *m_session; }
    std::shared_ptr<net::HttpClientFactory> clientFactory() const { return m_factory; }

private:
    core::SiteConfig m_site;
    net::CookieJar m_cookies;
    std::unique_ptr<net::InternetSession> m_session;
    std::shared_ptr<net::HttpClientFactory> m_factory;
};

}  // namespace sorvikan::cli
