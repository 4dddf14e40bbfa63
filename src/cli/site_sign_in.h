#pragma once

// Signs the list's account in on the site for the commands that need it (the watch list,
// reports): the login form with its challenge, answered with the double MD5 hash, so the
// session's cookie jar holds the site's session for the jobs that follow. The password goes
// only into that hash.
//
// This stays until the document's own login job runs in the companion's job session.

#include <string>

#include "cli/cli_session.h"

namespace sorvikan::cli {

// Throws CommandError with the reason (no account, the site's refusal, a failed request).
void signInToSite(CliSession& session, const std::string& userId, const std::string& password);

}  // namespace sorvikan::cli
