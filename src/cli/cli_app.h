#pragma once

// sorvikan-cli as a library: the whole program behind one call, with its streams passed in so
// that tests run it in-process.

#include <iosfwd>
#include <string>
#include <vector>

namespace sorvikan::cli {

// args without the program name. Returns the exit status: 0 done, 1 refused or failed (the
// reason on err).
int runCli(std::vector<std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace sorvikan::cli
