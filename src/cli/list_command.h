#pragma once

#include "cli/commands.h"

namespace sorvikan::cli {

// list FILE.qvl: the auctions as a table for people (show prints JSON for programs).
CommandSpec listCommand();

}  // namespace sorvikan::cli
