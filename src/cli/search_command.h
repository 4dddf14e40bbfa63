#pragma once

#include "cli/commands.h"

namespace sorvikan::cli {

// search: the auctions of a list that match keywords, as the search inside the list finds them.
CommandSpec searchCommand();

}  // namespace sorvikan::cli
