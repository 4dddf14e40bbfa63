/*
 * Builds the program's HTTP session in three steps: load the site settings, reporting each problem
 * on err after converting it from CP932, then read the session options from them, and finally
 * create the client factory over the session.
 */
#include "cli/cli_session.h"

#include <ostream>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "net/session_client_factory.h"

namespace sorvikan::cli {

CliSession::CliSession(const CliContext& context) {
    std::vector<std::string> problems;
    m_site = core::loadSiteConfig(context.settings, &problems);
    for (const std::string& p : problems)
        context.err << "sorvikan-cli: " << core::cp932::toUtf8(p) << '\n';
    net::SessionOptions options = net::readSessionOptions(context.settings, m_site);
    // The session holds a pointer to m_cookies. That member is declared before m_session, so it is
    // built first and destroyed last.
    m_session =
        std::make_unique<net::InternetSession>(std::move(options), context.dumpFolder, &m_cookies);
    m_factory = std::make_shared<net::SessionClientFactory>(*m_session);
}

}  // namespace sorvikan::cli
