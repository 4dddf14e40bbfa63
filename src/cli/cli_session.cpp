#include "cli/cli_session.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "net/session_client_factory.h"

namespace sorvikan::cli {

std::filesystem::path defaultDumpFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
    }
    return base / "Sorvi-kan" / "dumps";
}

CliSession::CliSession(const CliContext& context) {
    std::vector<std::string> problems;
    m_site = core::loadSiteConfig(context.settings, &problems);
    for (const std::string& p : problems)
        context.err << "sorvikan-cli: " << core::cp932::toUtf8(p) << '\n';
    net::SessionOptions options = net::readSessionOptions(context.settings, m_site);
    m_session =
        std::make_unique<net::InternetSession>(std::move(options), defaultDumpFolder(), &m_cookies);
    m_factory = std::make_shared<net::SessionClientFactory>(*m_session);
}

}  // namespace sorvikan::cli
