#pragma once

// The tools of the auction list from the terminal: the watch list, bid histories and the
// bidder analysis, piracy reports, the combined page, the clock and the version check.

#include "cli/commands.h"

namespace sorvikan::cli {

CommandSpec watchListCommand();  // watchlist FILE.qvl
CommandSpec watchCommand();      // watch FILE.qvl ID...
CommandSpec historyCommand();    // history FILE.qvl ID... [--analyse]
CommandSpec reportCommand();     // report FILE.qvl ID... [--yes]
CommandSpec combineCommand();    // combine FILE.qvl ID... -o OUT.html
CommandSpec clockCommand();      // clock [--set]
CommandSpec versionCommand();    // version

}  // namespace sorvikan::cli
