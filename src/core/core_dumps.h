#pragma once

#include <string>

namespace sorvikan::core {

// Keeps the process's memory, where the site password and the session cookies lie in clear,
// out of core files: no core file is written for it (RLIMIT_CORE 0, which its children
// inherit) and it is not dumpable (PR_SET_DUMPABLE 0, which also keeps other processes of the
// user from attaching to it). The front ends call it first thing. False, with the reason in
// error, when either could not be set.
bool disableCoreDumps(std::string& error);

}  // namespace sorvikan::core
