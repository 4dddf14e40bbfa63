// Large lists: loading a list file, showing it in the main window and closing it, for 10,000
// and 50,000 auctions in the same run, and the desktop's own Open of the same files
// (the trial read on a scratch document, the read into the window's document and the list on
// screen). Each size's best time of nine runs (CPU time of the thread that does the work) is
// reported, and the growth from 10k to 50k: 5 would mean the work grows like the number of
// auctions.
//   load_ms_N, show_ms_N, close_ms_N   the three steps for N auctions
//   load_growth, show_growth, close_growth, total_growth   time at 50k over time at 10k
//   open_ms_N, open_growth             the desktop's Open of the file (target: 50k under 1.5 s)
//   bare_build_ms_N, bare_free_ms_N, bare_build_growth, bare_free_growth   the baseline: the same
//   run's growth for the bare work
//                                      of the same memory (below), which a list's growth is
//                                      read beside
//   load_over_bare, close_over_bare    load and close growth over the baseline's
// Two rows: cold:0 as the steps follow each other here (a list of 10,000 still partly in the
// caches from the step before, one of 50,000 not), and cold:1 with the caches emptied before
// every timed step, as a user meets a list after other work: the growth of the work itself,
// not of what the caches happen to hold.
// The lists look like a heavy user's: most auctions in the take-in group, the rest in a few
// others, one seller for every five auctions, titles, prices and end times, no stored pages.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/memory_settings.h"
#include "core/person.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"

namespace {

using namespace sorvikan;
namespace fs = std::filesystem;
// The main thread's CPU time, where all of this work runs: other programs on a busy machine take
// the processor away for a while without making the work larger.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
    }
};

class NoProtection : public core::SecretProtector {
public:
    std::optional<std::string> protect(std::string_view plain) override {
        return std::string(plain);
    }
    std::optional<std::string> unprotect(std::string_view) override { return std::nullopt; }
    bool isProtectedForm(std::string_view) const override { return false; }
};

const char* const kGroups[] = {"cameras", "computers", "books", "watches"};

bool writeList(const fs::path& path, int auctions, core::OleDate now,
               core::SecretProtector& protector) {
    core::CVeltoDoc doc;
    for (const char* group : kGroups) doc.addGroup(group);
    for (int i = 0; i < auctions / 5; ++i)
        doc.sellers().insert(std::make_unique<core::Person>("seller_" + std::to_string(i)));
    for (int i = 0; i < auctions; ++i) {
        // Ids in a scattered order, as auctions are added over months.
        const long long id = 100000000LL + (i * 7919LL) % auctions;
        core::AucItem* item = doc.insertAuction(doc.createAuction(
            core::AucItemCreation("b" + std::to_string(id), 0, "title " + std::to_string(i),
                                  "seller_" + std::to_string(i % (auctions / 5)))));
        item->GroupName.setKey(i % 5 == 4 ? kGroups[i % 4] : "");
        item->EndTime = now.addSeconds(3600 + (i * 37LL) % (7 * 86400));
        item->CurrentPrice = 1000 + (i * 31) % 50000;
        item->BidCount = i % 17;
        item->Description = "description of auction " + std::to_string(i);
    }
    return core::saveListFile(doc, path, protector).ok;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The baseline: records of an auction's size and shape (as many text members, two of them
// long enough to take heap memory as in these lists), each joined to one of a fifth as many
// sellers found by key, then freed as a list is closed (last first, each leaving its seller).
// Nothing else: no file, no order, no window. This grows faster than five-fold as soon as the
// caches hold the smaller set and not the larger, and shows how far linear work over the same
// memory grows on this machine in this run.
// Fills the caches with other data: writes one byte of every line of a buffer larger than the
// last-level cache (the buffer stays, so the step after pays no page faults for it).
class CacheEmptier {
public:
    explicit CacheEmptier(bool on) {
        if (!on) return;
        const long llc = ::sysconf(_SC_LEVEL3_CACHE_SIZE);
        const std::size_t size =
            std::clamp<std::size_t>(llc > 0 ? static_cast<std::size_t>(llc) * 2 : 0,
                                    std::size_t{256} << 20, std::size_t{1} << 30);
        m_buffer.assign(size, 1);
    }
    void operator()() {
        for (std::size_t i = 0; i < m_buffer.size(); i += 64)
            m_buffer[i] = static_cast<char>(m_buffer[i] + 1);
    }

private:
    std::vector<char> m_buffer;
};

struct BareRecord;
struct BareSeller {
    std::string key;
    std::vector<BareRecord*> records;
};
constexpr std::size_t kAuctionTexts = 16;  // its strings, picture and two references' keys
struct BareRecord {
    std::array<std::string, kAuctionTexts> texts;  // [0] the page address, [1] the description
    std::array<char, sizeof(core::AucItem) - kAuctionTexts * sizeof(std::string) - sizeof(void*)>
        fields{};
    BareSeller* seller = nullptr;
};

struct BareSteps {
    double build = 0, free = 0;
};

BareSteps bareRecords(int count, CacheEmptier& emptyCaches) {
    BareSteps s;
    emptyCaches();
    auto t0 = Clock::now();
    std::vector<std::unique_ptr<BareSeller>> sellers;
    std::unordered_map<std::string_view, BareSeller*> byKey;
    for (int i = 0; i < count / 5; ++i) {
        sellers.push_back(
            std::make_unique<BareSeller>(BareSeller{"seller_" + std::to_string(i), {}}));
        byKey.emplace(sellers.back()->key, sellers.back().get());
    }
    std::vector<BareRecord*> records;
    for (int i = 0; i < count; ++i) {
        auto* record = new BareRecord;
        record->texts[0] =
            "http://page.auctions.sorvikan.test/jp/auction/b" + std::to_string(100000000 + i);
        record->texts[1] = "description of auction " + std::to_string(i);
        const std::string key = "seller_" + std::to_string((i * 7919LL) % (count / 5));
        record->seller = byKey.at(key);
        record->seller->records.push_back(record);
        records.push_back(record);
    }
    s.build = msSince(t0);
    emptyCaches();
    t0 = Clock::now();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        std::vector<BareRecord*>& joined = (*it)->seller->records;
        if (!joined.empty() && joined.back() == *it) joined.pop_back();
        delete *it;
    }
    records.clear();
    byKey.clear();
    sellers.clear();
    s.free = msSince(t0);
    return s;
}

struct Steps {
    double load = 0, show = 0, close = 0;
};

// As the desktop goes through a list: the window is up (empty) when the file is read into its
// document, the list is then redrawn, and closing takes the window and the document down.
Steps loadShowClose(const fs::path& path, std::shared_ptr<const core::Clock> clock,
                    core::SecretProtector& protector, CacheEmptier& emptyCaches, bool& ok) {
    Steps s;
    core::MemorySettings settings;
    auto doc = std::make_unique<core::CVeltoDoc>();
    auto window = std::make_unique<ui::MainWindow>(*doc, clock, settings, nullptr);
    window->show();
    QApplication::processEvents();
    emptyCaches();
    auto t0 = Clock::now();
    ok = core::loadListFile(*doc, path, &protector).ok && ok;
    s.load = msSince(t0);
    emptyCaches();
    t0 = Clock::now();
    doc->notify(nullptr, core::UpdateHint::General);
    QApplication::processEvents();
    s.show = msSince(t0);
    emptyCaches();
    t0 = Clock::now();
    window.reset();
    doc.reset();
    QApplication::processEvents();
    s.close = msSince(t0);
    return s;
}

double desktopOpen(const fs::path& path, std::shared_ptr<const core::Clock> clock,
                   core::SecretProtector& protector, CacheEmptier& emptyCaches, bool& ok) {
    core::MemorySettings settings;
    core::CVeltoDoc doc;
    ui::AppContext context{doc, settings, clock};
    context.protector = &protector;
    ui::MainWindow window(doc, clock, settings, nullptr);
    ui::ListFileCommands commands(window.commands(), window, context);
    window.show();
    QApplication::processEvents();
    emptyCaches();
    auto t0 = Clock::now();
    ok = commands.open(QString::fromStdString(path.string())) && ok;
    QApplication::processEvents();
    return msSince(t0);
}

void LargeListGrowth(benchmark::State& state) {
    auto clock =
        std::make_shared<core::FakeClock>(std::chrono::system_clock::from_time_t(1'714'500'000));
    NoProtection protector;
    std::string pattern = (fs::temp_directory_path() / "list_scale_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return state.SkipWithError("no temporary folder");
    const fs::path dir = pattern;
    const fs::path small = dir / "10k.qvl", large = dir / "50k.qvl";
    if (!writeList(small, 10000, clock->nowLocal(), protector) ||
        !writeList(large, 50000, clock->nowLocal(), protector)) {
        fs::remove_all(dir);
        return state.SkipWithError("the lists could not be written");
    }

    CacheEmptier emptyCaches(state.range(0) != 0);
    // The best of the runs: other work on the machine only ever adds time.
    bool ok = true;
    constexpr double kNone = 1e300;
    Steps s10{kNone, kNone, kNone}, s50{kNone, kNone, kNone};
    double open10 = kNone, open50 = kNone;
    BareSteps bare10{kNone, kNone}, bare50{kNone, kNone};
    auto bestBare = [](BareSteps& into, const BareSteps& run) {
        into.build = std::min(into.build, run.build);
        into.free = std::min(into.free, run.free);
    };
    auto best = [](Steps& into, const Steps& run) {
        into.load = std::min(into.load, run.load);
        into.show = std::min(into.show, run.show);
        into.close = std::min(into.close, run.close);
    };
    for (auto _ : state) {
        best(s10, loadShowClose(small, clock, protector, emptyCaches, ok));
        best(s50, loadShowClose(large, clock, protector, emptyCaches, ok));
        open10 = std::min(open10, desktopOpen(small, clock, protector, emptyCaches, ok));
        open50 = std::min(open50, desktopOpen(large, clock, protector, emptyCaches, ok));
        bestBare(bare10, bareRecords(10000, emptyCaches));
        bestBare(bare50, bareRecords(50000, emptyCaches));
    }
    fs::remove_all(dir);
    if (!ok) return state.SkipWithError("a list did not load");
    state.counters["load_ms_10k"] = s10.load;
    state.counters["show_ms_10k"] = s10.show;
    state.counters["close_ms_10k"] = s10.close;
    state.counters["load_ms_50k"] = s50.load;
    state.counters["show_ms_50k"] = s50.show;
    state.counters["close_ms_50k"] = s50.close;
    state.counters["load_growth"] = s50.load / s10.load;
    state.counters["show_growth"] = s50.show / s10.show;
    state.counters["close_growth"] = s50.close / s10.close;
    state.counters["total_growth"] =
        (s50.load + s50.show + s50.close) / (s10.load + s10.show + s10.close);
    state.counters["open_ms_10k"] = open10;
    state.counters["open_ms_50k"] = open50;
    state.counters["open_growth"] = open50 / open10;
    state.counters["bare_build_ms_10k"] = bare10.build;
    state.counters["bare_build_ms_50k"] = bare50.build;
    state.counters["bare_free_ms_10k"] = bare10.free;
    state.counters["bare_free_ms_50k"] = bare50.free;
    state.counters["bare_build_growth"] = bare50.build / bare10.build;
    state.counters["bare_free_growth"] = bare50.free / bare10.free;
    // Under 1: the list grows no faster than the bare work over the same memory.
    state.counters["load_over_bare"] = (s50.load / s10.load) / (bare50.build / bare10.build);
    state.counters["close_over_bare"] = (s50.close / s10.close) / (bare50.free / bare10.free);
}
BENCHMARK(LargeListGrowth)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
