#pragma once

#include <ctime>
#include <vector>

#include "cli/commands.h"
#include "core/auc_item.h"

namespace sorvikan::cli {

// The commands that change a list file.
std::vector<CommandSpec> editCommands();

// Whether the reservation command refuses the auction as over at moment now: its end lies in
// an earlier second. An end time that is invalid, or was never read, never counts as passed.
bool auctionHasEnded(const core::AucItem& item, std::time_t now);

}  // namespace sorvikan::cli
