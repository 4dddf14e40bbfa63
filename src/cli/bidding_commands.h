#pragma once

#include <vector>

#include "cli/commands.h"

namespace sorvikan::cli {

// run (unattended sniping), bid (immediate bids and the bid test) and login.
std::vector<CommandSpec> biddingCommands();

}  // namespace sorvikan::cli
