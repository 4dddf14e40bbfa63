#include "core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace sorvikan::core {

// Sets the core file limit to zero and clears the dumpable flag, trying both even when the first
// fails; when both fail, error keeps only the second reason.
bool disableCoreDumps(std::string& error) {
    bool ok = true;
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        error = std::string("cannot switch off core files: ") + std::strerror(errno);
        ok = false;
    }
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        error = std::string("cannot make the process undumpable: ") + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace sorvikan::core
