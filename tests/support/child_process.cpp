/*
 * Starts a test's program with posix_spawn, sending its standard output to a pipe, a file or
 * /dev/null, and tracks it by PID until it is reaped. The constructor builds the file actions and
 * a merged environment. output() and waitForOutput() reread the output file, and readLine() reads
 * the pipe. wait() and stop() reap the child and set m_pid to -1, so neither they nor the
 * destructor signal that PID again. A child still running at destruction is killed with SIGKILL
 * and reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace sorvikan::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The test's environment with the given entries put over it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& entries) {
    // The name is the text before the first '='; an entry without one is all name.
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> merged;
    // Inherited entries keep their order, minus any whose name is given. All given entries are
    // then appended, so {"LANG=C"} replaces LANG.
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& given : entries)
            replaced = replaced || nameOf(given) == nameOf(entry);
        if (!replaced) merged.emplace_back(entry);
    }
    merged.insert(merged.end(), entries.begin(), entries.end());
    return merged;
}

// The pointers point into `strings` and end with the null that exec expects. `strings` must stay
// alive and unchanged until the spawn has used them.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, Options options)
    : m_outputFile(options.outputFile) {
    // With no program, m_pid stays -1 and started() is false.
    if (argv.empty()) return;
    int ends[2] = {-1, -1};
    // The pipe is close-on-exec, so the child keeps only the stdout copy made by dup2 below. If
    // the pipe cannot be made, nothing starts.
    if (options.outputPipe && ::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.inputFd, 0);
    // The pipe wins over an output file. The file is created or emptied with mode 0600, and with
    // neither, stdout goes to /dev/null.
    if (options.outputPipe)
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    else if (!options.outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in order, so this comes after stdout is set, and stderr gets the same
    // destination.
    if (options.errorsToOutput) posix_spawn_file_actions_adddup2(&actions, 1, 2);

    std::vector<char*> args = pointersTo(argv);
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> env = pointersTo(environment);
    const int rc = options.searchPath
                       ? posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data())
                       : posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // On failure the pipe's read end is still kept, and readLine() then just sees end of file.
    if (rc != 0) m_pid = -1;
    // The parent closes its write end so the pipe reaches end of file once the child exits.
    if (options.outputPipe) {
        ::close(ends[1]);
        m_pipe = ends[0];
    }
}

// m_pid is positive only while the child is unreaped, so a PID already reaped is never killed.
ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_pipe >= 0) ::close(m_pipe);
}

// Rereads the whole file on each call. With no output file, or before the file exists, it gives an
// empty string.
std::string ChildProcess::output() const {
    std::ifstream in(m_outputFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks at least once, even with a zero limit, then rereads every 20 ms.
bool ChildProcess::waitForOutput(std::string_view text, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (output().find(text) != std::string::npos) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string ChildProcess::readLine(std::chrono::milliseconds limit) {
    std::string line;
    if (m_pipe < 0) return line;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Rounding the time left up keeps a final fraction of a millisecond from becoming a zero
        // timeout.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{m_pipe, POLLIN, 0};
        char c = 0;
        // Reads one byte at a time, so nothing past the line feed is consumed and the next call
        // starts right after it. A timeout, end of file or read error returns what was read so
        // far.
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0 ||
            ::read(m_pipe, &c, 1) != 1 || c == '\n')
            return line;
        line += c;
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (m_pid <= 0) return std::nullopt;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while the child runs, so the status is polled every 10 ms until the
        // deadline.
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_pid = -1;
            // A child ended by a signal gives 128 plus the signal, for example 137 for SIGKILL.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (ended < 0) {
            // Not this test's child any more: its PID must not be signalled again.
            m_pid = -1;
            return std::nullopt;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// Nothing is signalled if the child never started or is already reaped. As with wait(), nullopt
// means it may still be running.
std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds limit) {
    if (m_pid <= 0) return std::nullopt;
    ::kill(m_pid, signal);
    return wait(limit);
}

}  // namespace sorvikan::test
