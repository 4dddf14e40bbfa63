#include "core/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvikan::core {
namespace {

// In a child, so that the test process itself stays as it was: after the switch the process
// writes no core file and is not dumpable, even where core files were allowed before.
TEST(CoreDumps, SwitchedOffForTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit some{1 << 20, RLIM_INFINITY};
        ::getrlimit(RLIMIT_CORE, &some);
        some.rlim_cur = some.rlim_max;
        ::setrlimit(RLIMIT_CORE, &some);
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        std::string error;
        if (!disableCoreDumps(error)) ::_exit(10);
        rlimit now{};
        if (::getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0)
            ::_exit(11);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: failed, 11: core files allowed, 12: dumpable";
}

}  // namespace
}  // namespace sorvikan::core
