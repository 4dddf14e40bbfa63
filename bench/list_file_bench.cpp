// Saving and loading auction lists against raw sequential I/O of the same bytes in the same run,
// and the cost of adding auctions as the list grows. The counters carry the ratios:
//   save_vs_raw, load_vs_raw   list file time over raw I/O time (target: at most 2)
//   insert_growth              time per insert building 10,000 auctions over building 1,000
//                              (10 would mean it grows like n)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvikan::core;
using Clock = std::chrono::steady_clock;

// With a 100 KB page and a 5 KB picture per auction, 1,000 auctions carry about 105 MB and 10,000
// about 1 GB, which sets the file sizes the save and load benchmarks move.
constexpr std::size_t kPageSize = 100 * 1024;
constexpr std::size_t kPictureSize = 5 * 1024;

// protect hands the text back unchanged, so no cipher work enters the save timing; unprotect
// always fails and isProtectedForm always says no.
class NoProtection : public SecretProtector {
public:
    std::optional<std::string> protect(std::string_view plain) override {
        return std::string(plain);
    }
    std::optional<std::string> unprotect(std::string_view) override { return std::nullopt; }
    bool isProtectedForm(std::string_view) const override { return false; }
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "sorvikan-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer of pattern;
        // without a directory no benchmark can run, hence the abort.
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string auctionId(std::size_t i) {
    // Adding i to 100000000 keeps nine digits for any i below 900,000 (i = 42 gives "x100000042"),
    // so the IDs sort as text in the same order as numbers.
    return "x" + std::to_string(100000000 + i);
}

// One document per size, built once: n auctions, each with a full page and a picture.
CVeltoDoc& sampleDoc(std::size_t n) {
    // The cache outlives every benchmark, so BM_Save and BM_Load with the same n share one
    // document and build it only once.
    static std::map<std::size_t, std::unique_ptr<CVeltoDoc>> docs;
    auto& doc = docs[n];
    if (doc) return *doc;
    doc = std::make_unique<CVeltoDoc>();
    doc->restoreAccount("buyer", {});
    for (std::size_t i = 0; i < n; ++i) {
        std::string id = auctionId(i);
        // i % 500 gives 500 distinct sellers, so with 1,000 auctions each seller has two.
        std::string seller = "seller" + std::to_string(i % 500);
        doc->sellers().findOrCreate(seller);
        AucItem* item = doc->insertAuction(doc->createAuction({id, 1, "title of " + id, seller}));
        item->GroupName.setKey("");
        item->PageHtml.assign(kPageSize, static_cast<char>('a' + i % 26));
        item->ThumbnailData = std::string(kPictureSize, static_cast<char>(i));
        // End times rise by 0.001 per auction, so i = 1000 gives 46001.0 and no two auctions share
        // one.
        item->EndTime = OleDate(46000.0 + static_cast<double>(i) / 1000);
        item->Description = "description " + id;
    }
    return *doc;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Writes size bytes in 1 MB blocks and syncs, as a plain program would.
double rawWrite(const fs::path& path, std::size_t size) {
    std::string block(1 << 20, 'r');
    auto start = Clock::now();
    // The clock is already running when the file is opened, so creating and truncating the file
    // count toward the raw time.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        // The last block can be short: for 2.5 MB, two full 1 MB writes are followed by one of 0.5
        // MB.
        std::size_t n = std::min(block.size(), size - done);
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
        done += n;
    }
    // The sync is timed, so the raw figure includes flushing to disk.
    if (::fsync(fd) != 0) std::abort();
    ::close(fd);
    return seconds(Clock::now() - start);
}

// Reads a whole file into memory, where a loaded list must be too, with no more work than that.
double rawRead(const fs::path& path) {
    auto start = Clock::now();
    auto size = static_cast<std::size_t>(fs::file_size(path));
    std::unique_ptr<char[]> buffer(new char[size]);
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    // read may return fewer bytes than asked, hence the loop; an error or an early end of file (r
    // <= 0) aborts.
    for (std::size_t done = 0; done < size;) {
        ssize_t r = ::read(fd, buffer.get() + done, size - done);
        if (r <= 0) std::abort();
        done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    return seconds(Clock::now() - start);
}

void reportRatio(benchmark::State& state, const char* name, double listSeconds, double rawSeconds,
                 std::size_t bytes) {
    // Both rates use the same byte count. For 105 MB, a list taking 0.5 s against raw I/O taking
    // 0.25 s gives 210 and 420 MB/s and a ratio of 2.
    double mb = static_cast<double>(bytes) / 1e6;
    state.counters["list_MB/s"] = mb / listSeconds;
    state.counters["raw_MB/s"] = mb / rawSeconds;
    state.counters[name] = listSeconds / rawSeconds;
}

void BM_Save(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    CVeltoDoc& doc = sampleDoc(n);
    TempDir dir;
    NoProtection protector;
    double listTime = 0, rawTime = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ListFileResult r = saveListFile(doc, dir.path() / "list.qvl", protector);
        listTime += seconds(Clock::now() - start);
        if (!r) state.SkipWithError(r.detail.c_str());
        // The raw write is sized from the list file just written, so both sides move the same
        // number of bytes.
        bytes = fs::file_size(dir.path() / "list.qvl");
        rawTime += rawWrite(dir.path() / "raw.bin", bytes);
    }
    reportRatio(state, "save_vs_raw", listTime, rawTime, bytes);
}

void BM_Load(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    TempDir dir;
    NoProtection protector;
    fs::path path = dir.path() / "list.qvl";
    // The file is saved once, outside the loop, and every iteration loads that same file.
    if (!saveListFile(sampleDoc(n), path, protector)) std::abort();
    std::size_t bytes = fs::file_size(path);
    double listTime = 0, rawTime = 0;
    for (auto _ : state) {
        rawTime += rawRead(path);
        // A fresh document each iteration means the load always fills an empty one; its
        // construction happens before the clock starts.
        auto doc = std::make_unique<CVeltoDoc>();
        auto start = Clock::now();
        ListFileResult r = loadListFile(*doc, path, &protector);
        listTime += seconds(Clock::now() - start);
        if (!r || doc->auctions().size() != n) state.SkipWithError("load failed");
        // Destroying a document with up to 10,000 pages is kept out of the framework's own timing;
        // listTime already stops before it.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    reportRatio(state, "load_vs_raw", listTime, rawTime, bytes);
}

// Average time of one AddAuction while n auctions are added in random ID order.
double insertSeconds(std::size_t n, std::mt19937& random) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < n; ++i) ids.push_back(auctionId(i));
    // The IDs are built and shuffled before the clock starts, so only the AddAuction calls are
    // timed. The generator carries on between calls, so each call gets a new order, yet the whole
    // run repeats from seed 7.
    std::shuffle(ids.begin(), ids.end(), random);
    CVeltoDoc doc;
    auto start = Clock::now();
    for (const std::string& id : ids) doc.AddAuction(id);
    double elapsed = seconds(Clock::now() - start);
    if (doc.auctions().size() != n) std::abort();
    return elapsed / static_cast<double>(n);
}

void BM_InsertRandomOrder(benchmark::State& state) {
    std::mt19937 random(7);
    double small = 0, large = 0;
    for (auto _ : state) {
        // Both sizes run in the same iteration, one after the other, so they see the same machine
        // conditions. If inserts took 0.5 µs at 1k and 0.6 µs at 10k, the growth would be 1.2.
        small += insertSeconds(1000, random);
        large += insertSeconds(10000, random);
    }
    auto runs = static_cast<double>(state.iterations());
    // The sums over all iterations are divided by their count and scaled from seconds to
    // microseconds.
    state.counters["us_per_insert_1k"] = small / runs * 1e6;
    state.counters["us_per_insert_10k"] = large / runs * 1e6;
    state.counters["insert_growth"] = large / small;
}

}  // namespace

BENCHMARK(BM_Save)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
// At about 1 GB per save, 10,000 auctions get a single fixed iteration and 1,000 get three, which
// bounds the run time.
BENCHMARK(BM_Save)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRandomOrder)->Iterations(5)->Unit(benchmark::kMillisecond);
