/*
 * Checks that answers too large for memory fail at the session's size caps instead of being held
 * whole. Each test gets a fresh loopback server with these routes: three answers that never end,
 * each framed differently; a flood of header lines; and bodies of a requested size. Clients built
 * on the fixture's session fetch them. The tests check the error kind, the error text naming the
 * cap in megabytes, the empty body and the process's peak resident memory. The last test reads
 * both caps from settings and moves one client between the page cap and the picture cap.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/memory_settings.h"
#include "core/site_config.h"
#include "core/text_table.h"
#include "loopback_server.h"
#include "net/http_client.h"
#include "net/internet_session.h"

namespace sorvikan::net {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// One mebibyte, 1 << 20 = 1,048,576 bytes; caps are set and reported in these units, so 32 * kMB
// is the page cap the first test expects by default.
constexpr std::size_t kMB = 1 << 20;

// Resident memory now, and the most the process has held; ctest runs each test in a process of
// its own, so the peak is this test's.
std::size_t residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm counts resident pages; if the file cannot be read or parsed
        // the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // Pages times page size, e.g. 2,000 resident pages of 4,096 bytes give 8,192,000 bytes.
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
std::size_t peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, hence the factor 1024 to compare it with byte counts.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// A server that would send more than any memory holds: a body announced as 2 GB, a chunked body
// without end, and a body without a length that only ends when the connection closes. Each
// keeps writing until the client goes away.
class BodyCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server;
        // One 64 KB block of 'x' shared by the three endless routes, so a 32 MB cap is reached
        // after 512 writes.
        const std::string piece(64 * 1024, 'x');
        // Ignores the offset and returns the write's result, so a provider keeps producing until a
        // write fails.
        auto endless = [piece](std::size_t, httplib::DataSink& sink) {
            return sink.write(piece.data(), piece.size());
        };
        s.Get("/announced", [endless](const httplib::Request&, httplib::Response& res) {
            // Announces a length of 2 << 30 bytes, far over any cap, and then streams blocks
            // toward it.
            res.set_content_provider(
                std::size_t{2} << 30, "application/octet-stream",
                [endless](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return endless(offset, sink);
                });
        });
        s.Get("/chunked", [endless](const httplib::Request&, httplib::Response& res) {
            // A chunked answer that never sends its closing chunk.
            res.set_chunked_content_provider("text/html", endless);
        });
        s.Get("/until-close", [endless](const httplib::Request&, httplib::Response& res) {
            // No length and no chunking, so only the connection closing could end this body.
            res.set_content_provider("text/html", endless);
        });
        s.Get("/header-flood", [](const httplib::Request&, httplib::Response& res) {
            // 400 headers of 500 bytes give 200,000 bytes of values before the small body is
            // reached.
            for (int i = 0; i < 400; ++i)
                res.set_header("X-Flood-" + std::to_string(i), std::string(500, 'h'));
            res.set_content("small", "text/html");
        });
        s.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
            // The mb query value picks the size, e.g. mb=4 gives 4 * 1,048,576 = 4,194,304 bytes.
            res.set_content(std::string(std::stoul(req.get_param_value("mb")) * kMB, 'p'),
                            "image/jpeg");
        });
        server.start();
    }

    std::unique_ptr<InternetSession> session(SessionOptions options = {}) {
        // The fixture sets both timeouts over the caller's options but keeps the caps those
        // options carry.
        options.waitTimeout = 5s;
        options.exchangeTimeout = 60s;
        return std::make_unique<InternetSession>(options, std::filesystem::path(), nullptr);
    }

    LoopbackServer server;
};

TEST_F(BodyCapTest, EndlessAnswersFailAtTheCapWithBoundedMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine; the bound is measured "
                    "in the plain build";
#endif
    // Taken before the session exists, so the bound below allows the cap plus 100 MB over the
    // starting footprint.
    const std::size_t before = residentBytes();
    auto s = session();
    const std::size_t cap = s->options().maxPageBytes;
    EXPECT_EQ(cap, 32 * kMB);
    // A fresh client per path keeps one answer's error from carrying into the next; the peak is
    // checked after each path.
    for (const char* path : {"/announced", "/chunked", "/until-close"}) {
        SCOPED_TRACE(path);
        HttpClient client(*s, "user");
        EXPECT_FALSE(client.get("127.0.0.1", path, server.port()));
        EXPECT_EQ(client.lastError().kind, HttpErrorKind::Receive);
        // The message carries the cap in megabytes, 32 here, not the byte count.
        EXPECT_EQ(client.errorText(), core::textf(core::TextId::AnswerTooLarge, 32));
        EXPECT_TRUE(client.body().empty());
        EXPECT_LT(peakResidentBytes(), before + cap + 100 * kMB);
    }
}

// Two hundred kilobytes of header lines are no answer either.
TEST_F(BodyCapTest, FloodOfHeaderLinesFails) {
    auto s = session();
    HttpClient client(*s, "user");
    EXPECT_FALSE(client.get("127.0.0.1", "/header-flood", server.port()));
    EXPECT_TRUE(client.lastError().failed());
    // A failed exchange keeps none of the header lines it read.
    EXPECT_TRUE(client.rawHeaders().empty());
}

TEST_F(BodyCapTest, PicturesHaveTheirOwnCapAndSettingsSetBoth) {
    core::MemorySettings settings;
    settings.setInt("Option", "MaxPageMB", 12);
    settings.setInt("Option", "MaxPictureMB", 3);
    // Settings are in megabytes and come back as bytes, e.g. 12 becomes 12,582,912.
    SessionOptions options = readSessionOptions(settings, core::SiteConfig{});
    EXPECT_EQ(options.maxPageBytes, 12 * kMB);
    EXPECT_EQ(options.maxPictureBytes, 3 * kMB);
    auto s = session(options);

    HttpClient client(*s, "user");
    // 4 MB is under the 12 MB page cap that a client uses unless told otherwise.
    EXPECT_TRUE(client.get("127.0.0.1", "/sized?mb=4", server.port()));
    EXPECT_EQ(client.body().size(), 4 * kMB);
    client.setBodyLimit(HttpClient::BodyLimit::Picture);
    // The same 4 MB now fails, as the picture cap of 3 MB applies.
    EXPECT_FALSE(client.get("127.0.0.1", "/sized?mb=4", server.port()));
    EXPECT_EQ(client.errorText(), core::textf(core::TextId::AnswerTooLarge, 3));
    // Exactly 3 MB passes, so a body equal to the cap is allowed.
    EXPECT_TRUE(client.get("127.0.0.1", "/sized?mb=3", server.port()));
    EXPECT_EQ(client.body().size(), 3 * kMB);
    client.setBodyLimit(HttpClient::BodyLimit::Page);
    // Back on the page cap, the endless answer fails at 12 MB, as the message shows.
    EXPECT_FALSE(client.get("127.0.0.1", "/chunked", server.port()));
    EXPECT_EQ(client.errorText(), core::textf(core::TextId::AnswerTooLarge, 12));

    // Values no cap can take keep the defaults.
    for (int bad : {0, -5, 4096}) {
        // Both keys get the same value, so one read checks both fallbacks; 4096 shows there is an
        // upper bound as well as a lower one.
        settings.setInt("Option", "MaxPageMB", bad);
        settings.setInt("Option", "MaxPictureMB", bad);
        options = readSessionOptions(settings, core::SiteConfig{});
        EXPECT_EQ(options.maxPageBytes, SessionOptions::kDefaultMaxPageMB * kMB) << bad;
        EXPECT_EQ(options.maxPictureBytes, SessionOptions::kDefaultMaxPictureMB * kMB) << bad;
    }
}

}  // namespace
}  // namespace sorvikan::net
