// What `sorvikan-cli run` costs while it waits: the program runs over a list of 10,000
// reservations that are not yet due (the common state of a long unattended run) and its CPU
// time is read from /proc over ten seconds after it has settled. Beside it, in the same run, the
// same program over an empty list: what the once-a-second ticking costs by itself.
//   cpu_percent_10k     share of one core used with 10,000 reservations (target: under 0.2)
//   cpu_percent_empty   the same with no auctions at all
// No network: the list has no account and the run does not refresh. Takes about half a minute.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/list_file_writer.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"

namespace {

using namespace sorvikan;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NoProtection : public core::SecretProtector {
public:
    std::optional<std::string> protect(std::string_view plain) override {
        return std::string(plain);
    }
    std::optional<std::string> unprotect(std::string_view) override { return std::nullopt; }
    bool isProtectedForm(std::string_view) const override { return false; }
};

bool writeList(const fs::path& path, int auctions) {
    core::CVeltoDoc doc;
    const core::OleDate end = core::SystemClock().nowLocal().addSeconds(2 * 3600);
    for (int i = 0; i < auctions; ++i) {
        core::AucItem* item =
            doc.insertAuction(doc.createAuction({"a" + std::to_string(100000000 + i)}));
        item->GroupName.setKey("");
        item->Title = "title " + std::to_string(i);
        item->EndTime = end.addSeconds(i % 3600);
        item->CurrentPrice = 1000;
        item->AucItemValue = core::JobStatus::Done;
        item->setReservation(30, 5000);
    }
    NoProtection protector;
    return core::saveListFile(doc, path, protector).ok;
}

// CPU time of every thread of the process, in seconds, to the nanosecond (the scheduler's own
// account; /proc/PID/stat counts in clock ticks of 10 ms).
double cpuSeconds(pid_t pid) {
    unsigned long long total = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        if (stat >> onCpu) total += onCpu;
    }
    return static_cast<double>(total) / 1e9;
}

// The share of a core the run takes over `window`, after `settle` for loading the list.
std::optional<double> idleCpuPercent(const fs::path& config, const fs::path& list) {
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(SORVIKAN_CLI_BINARY, SORVIKAN_CLI_BINARY, "--config", config.c_str(), "run",
              list.c_str(), "--no-refresh", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(4s);
    const double before = cpuSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);
    const double after = cpuSeconds(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return 100.0 * (after - before) / wall;
}

void RunIdleCpu(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "run_idle_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
    const fs::path dir = pattern;
    const fs::path config = dir / "settings.ini";
    std::ofstream(config) << "[Option]\nSecretKeyFolder=" << (dir / "keys").string() << "\n";
    const fs::path full = dir / "10k.qvl", empty = dir / "empty.qvl";
    if (!writeList(full, 10000) || !writeList(empty, 0)) {
        fs::remove_all(dir);
        return state.SkipWithError("the lists could not be written");
    }
    std::optional<double> busy, idle;
    for (auto _ : state) {
        busy = idleCpuPercent(config, full);
        idle = idleCpuPercent(config, empty);
    }
    fs::remove_all(dir);
    if (!busy || !idle) return state.SkipWithError("the program could not be started");
    state.counters["cpu_percent_10k"] = *busy;
    state.counters["cpu_percent_empty"] = *idle;
}
BENCHMARK(RunIdleCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
