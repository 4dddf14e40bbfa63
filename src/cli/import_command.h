#pragma once

#include "cli/commands.h"

namespace sorvikan::cli {

// import: the auctions of search-result and seller listing pages, with the take-in filter.
CommandSpec importCommand();

}  // namespace sorvikan::cli
