#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/child_process.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;

// The "Max core file size" line of a process's limits.
std::string coreLimitLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Max core file size")) return line;
    return {};
}

bool isZeroZero(const std::string& line) {
    // "Max core file size        0                    0                    bytes"
    std::string rest = line.substr(std::string_view("Max core file size").size());
    std::size_t a = rest.find_first_not_of(' ');
    std::size_t b = rest.find(' ', a);
    std::size_t c = rest.find_first_not_of(' ', b);
    std::size_t d = rest.find(' ', c);
    return a != std::string::npos && d != std::string::npos && rest.substr(a, b - a) == "0" &&
           rest.substr(c, d - c) == "0";
}

// The companion holds the password in clear while it signs in and bids: the real binary,
// started where core files are allowed, switches them off for itself before anything else.
TEST(FrontEndPrivacy, CompanionWritesNoCoreFile) {
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here at all";
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);

    std::string pattern = (fs::temp_directory_path() / "privacy_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path config = dir / "settings.ini";
    std::ofstream(config) << "[Option]\nSecretKeyFolder=" << (dir / "keys").string() << "\n";
    const std::string binary = SORVIKAN_CLI_BINARY;
    const std::string list = (dir / "list.qvl").string();

    auto start = [&](std::vector<std::string> args, int inputFd) {
        args.insert(args.begin(), {binary, "--config", config.string()});
        test::ChildProcess::Options options;
        options.inputFd = inputFd;
        return std::make_unique<test::ChildProcess>(std::move(args), options);
    };
    ASSERT_EQ(start({"new", list}, -1)->wait(std::chrono::seconds(30)), 0);

    // Waiting for the password line on its input, the process stays up to be looked at.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    auto account = start({"account", list, "--user", "taro", "--password-stdin"}, pipeFds[0]);
    ::close(pipeFds[0]);
    ASSERT_TRUE(account->started());
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!isZeroZero(line = coreLimitLine(account->pid())) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(isZeroZero(line)) << line;
    ASSERT_EQ(::write(pipeFds[1], "secret\n", 7), 7);
    ::close(pipeFds[1]);
    EXPECT_EQ(account->wait(std::chrono::seconds(30)), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvikan::cli
