#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {

// refresh and parse: the commands that read the site's pages.
std::vector<CommandSpec> networkCommands();

class JobSession;

// Gives doc a job session, lets start begin work through the document's own operations (it
// returns the IDs of the auctions to report), runs every job that follows to its end, and
// prints one line per auction: ID, title and status. True when no auction failed.
bool runJobsAndReport(CliContext& context, core::CVeltoDoc& doc,
                      const std::function<std::vector<std::string>(JobSession&)>& start);

}  // namespace sorvikan::cli
