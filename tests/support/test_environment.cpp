// Linked into every test program: what the tests write into the user's data folder (the bid
// log, dumps) goes to a folder of the build instead. Set here rather than through ctest's
// test properties, which carry only one variable through test discovery.

#include <cstdlib>

namespace {

const bool kDataHomeSet = [] {
    ::setenv("XDG_DATA_HOME", SORVIKAN_TEST_DATA_HOME, 1);
    return true;
}();

}  // namespace
