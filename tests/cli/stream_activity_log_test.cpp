/*
 * Checks that StreamActivityLog writes an ActivityTrace's line, here one that ends without success
 * and is marked NG. It also checks that 8 threads appending 200 lines each leave whole lines, each
 * starting with its own text, rather than interleaved fragments.
 */
#include "cli/stream_activity_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "core/cp932_literal.h"

namespace sorvikan::cli {
namespace {

using namespace core::literals;

TEST(StreamActivityLog, LinesArriveWholeInUtf8FromManyThreads) {
    std::ostringstream out;
    StreamActivityLog log(out);
    { net::ActivityTrace trace(&log, "x100", std::string("オークション情報取得"_sj)); }
    EXPECT_NE(out.str().find("[x100]オークション情報取得 - NG\n"), std::string::npos) << out.str();

    out.str("");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) log.append("thread " + std::to_string(t) + " line\r\n");
        });
    for (auto& th : threads) th.join();
    std::istringstream in(out.str());
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_EQ(line.find("thread "), 0u) << line;
    // 8 threads times 200 appends each.
    EXPECT_EQ(lines, 1600);
}

}  // namespace
}  // namespace sorvikan::cli
