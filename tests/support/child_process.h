#pragma once

// A program a test starts: the companion, the stand-in site, a message bus. It is stopped by its
// PID only, and killed and reaped when the test leaves early, so no test leaves a process behind.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvikan::test {

// How a ChildProcess is started.
struct ChildProcessOptions {
    // Where the standard output goes: a file made private and empty, the pipe that
    // readLine() reads, or (neither) nowhere.
    std::filesystem::path outputFile;
    bool outputPipe = false;
    // The standard error joins the output; otherwise it stays the test's own.
    bool errorsToOutput = false;
    // Becomes the standard input when not negative (the caller closes its own copy).
    int inputFd = -1;
    // NAME=VALUE entries that replace or add to the test's environment.
    std::vector<std::string> environment;
    // The program is looked for on PATH (a system tool), not taken as a path.
    bool searchPath = false;

    // The output, and the errors with it when asked, into the file.
    static ChildProcessOptions intoFile(std::filesystem::path file, bool withErrors = false) {
        ChildProcessOptions options;
        options.outputFile = std::move(file);
        options.errorsToOutput = withErrors;
        return options;
    }
};

class ChildProcess {
public:
    using Options = ChildProcessOptions;

    // argv[0] is the program. started() tells whether it runs.
    explicit ChildProcess(std::vector<std::string> argv, Options options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The output file as it is now.
    std::string output() const;
    // Until the output file holds the text or the time runs out.
    bool waitForOutput(std::string_view text, std::chrono::milliseconds limit) const;
    // The next line from the output pipe, without its line feed; what came when the time ran
    // out or the pipe closed first.
    std::string readLine(std::chrono::milliseconds limit);

    // The exit status, 128 + the signal for a program a signal ended, or none when it has not
    // ended within the limit (it keeps running).
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Sends the signal, then waits as wait() does.
    std::optional<int> stop(int signal, std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    int m_pipe = -1;
    std::filesystem::path m_outputFile;
};

}  // namespace sorvikan::test
