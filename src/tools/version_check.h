#pragma once

// The version check: what the product server's version file names as the latest version,
// beside the running version as the program shows it.

#include <string>
#include <string_view>

#include "core/site_config.h"
#include "net/connection_info.h"
#include "net/job_runner.h"

namespace sorvikan::tools {

// The value of "Version" in the section "LatestVersion", read the way the system's INI reader
// reads it (names without regard to case, blanks and one pair of quotes around the value
// dropped, at most 255 bytes); empty when the file names none. The file is read in memory:
// nothing of what a server sends is written to a shared folder.
std::string latestVersionOf(std::string_view versionFile);

// The running version as shown: a four-part resource version ("2, 8, 2, 1" or "2.8.2.1")
// loses its build part and its last separator ("2.82"); a version already in that form, as
// the project's own is, stays as it is.
std::string runningVersionText(std::string_view version);
// runningVersionText of the program's own version.
std::string runningVersionText();

struct VersionVerdict {
    enum class State {
        Unknown,  // the file named no version
        Newer,    // the texts differ, whichever is higher
        Current,
    };
    State state = State::Unknown;
    std::string running;
    // The latest version, or "???" when unknown.
    std::string latestShown;
    // The dialog's message (CP932).
    std::string message;
    // The two version captions are drawn in the highlight colour.
    bool highlighted() const { return state == State::Newer; }
};

VersionVerdict compareVersions(std::string_view running, std::string_view latest);

struct VersionCheck {
    // Stopped: nothing is shown.
    net::RunOutcome outcome = net::RunOutcome::Finished;
    bool failed = false;
    std::string error;  // the job's text when it failed (CP932)
    VersionVerdict verdict;
};

// Fetches the version file under the progress window (none: waits) and compares it with the
// running version.
VersionCheck checkVersion(net::ConnectionInfo connection, const core::SiteConfig& site,
                          net::JobProgress* progress, std::string_view running = {});

}  // namespace sorvikan::tools
