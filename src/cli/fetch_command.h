#pragma once

#include "cli/commands.h"

namespace sorvikan::cli {

// fetch URL [--post BODY] [--body] [--dump]: one exchange through the program's own session.
CommandSpec fetchCommand();

}  // namespace sorvikan::cli
