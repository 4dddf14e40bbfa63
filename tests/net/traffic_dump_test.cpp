/*
 * Checks the traffic dump: its timestamped file names, its masking of cookie values, and the files
 * an InternetSession writes for each HTTP exchange. DumpFilesTest turns on debugLogFile and routes
 * the session's requests for sorvikan.test hosts to a loopback server. Each exchange then leaves
 * three files: the sent headers, the received headers and the body. Every file name holds the time
 * and a counter, so name order is the order of writing, and files() reads the files back in that
 * order. Further tests check that empty or failed responses are still dumped, and that nothing is
 * written when the dump is off or has no folder.
 */
#include "net/traffic_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "core/atomic_file.h"
#include "loopback_server.h"
#include "net/cookie_jar.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/temp_folder.h"
#include "net/timestamped_name.h"

namespace sorvikan::net {
namespace {

namespace fs = std::filesystem;

TEST(TimestampedFileName, SortsByTimeThenCounter) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    // tm_year counts from 1900 and tm_mon from 0, so this is 2024-01-02 03:04:05; counter 1 is
    // padded to four digits.
    EXPECT_EQ(timestampedFileName(t, 1, "_send.txt"), "20240102_030405_0001_send.txt");
    EXPECT_EQ(timestampedFileName(t, 9999, "_recv.dat"), "20240102_030405_9999_recv.dat");
    // Past 9999 the counter is written in full rather than cut to four digits.
    EXPECT_EQ(timestampedFileName(t, 10000, "_recv.dat"), "20240102_030405_10000_recv.dat");
}

TEST(TrafficDump, MasksCookieValuesOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each case shows the rule: only a line that begins with a Cookie or Set-Cookie header name,
    // in any letter case and with optional spaces before the colon, has its value replaced by "
    // ********" up to the line end. A name that merely contains Cookie, or "Cookie:" in the middle
    // of a line, is left alone, and empty input gives empty output.
    const Case cases[] = {
        {"Cookie: sid=abc; b=2\r\n", "Cookie: ********\r\n"},
        {"HTTP/1.1 200 OK\r\nset-cookie:sid=abc; path=/\r\nX: y\r\n",
         "HTTP/1.1 200 OK\r\nset-cookie: ********\r\nX: y\r\n"},
        {"SET-COOKIE : a=b", "SET-COOKIE : ********"},
        {"X-Cookie-Note: kept\r\nLocation: /a?Cookie:x\r\n",
         "X-Cookie-Note: kept\r\nLocation: /a?Cookie:x\r\n"},
        {"GET /x\r\nhost:a\r\n", "GET /x\r\nhost:a\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(maskCookieValues(c.in), c.out) << c.in;
}

class DumpFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        scratch = TempFolder::create(error);
        ASSERT_TRUE(scratch) << error;
        dumpFolder = scratch->path() / "dumps";
        site.server.Get("/form", [](const httplib::Request&, httplib::Response& res) {
            // The domain matches the routed sorvikan.test, so the jar keeps this cookie and sends
            // it with the later POST, which is where the masked Cookie header in the send dump
            // comes from.
            res.set_header("Set-Cookie", "sid=secret-session; domain=.sorvikan.test; path=/");
            res.set_content("form", "text/plain");
        });
        site.server.Post("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "sid=new-secret; domain=.sorvikan.test; path=/");
            res.set_content("welcome", "text/plain");
        });
        site.server.Get("/empty",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        site.start();
        SessionOptions options;
        options.debugLogFile = true;
        options.waitTimeout = std::chrono::seconds(5);
        // Requests for hosts under route.domains are sent to this loopback port, so
        // login.sorvikan.test needs no name lookup.
        options.route.target = "127.0.0.1:" + std::to_string(site.port());
        options.route.domains = {"sorvikan.test"};
        session = std::make_unique<InternetSession>(options, dumpFolder, &jar);
    }

    // The dump files in name order, with their contents.
    std::vector<std::pair<std::string, std::string>> files() const {
        std::vector<std::pair<std::string, std::string>> out;
        // The dump folder is created only when something is written, so a missing folder means no
        // files.
        if (!fs::exists(dumpFolder)) return out;
        for (const auto& entry : fs::directory_iterator(dumpFolder)) {
            std::string content, error;
            core::readWholeFile(entry.path(), content, error);
            out.emplace_back(entry.path().filename().string(), content);
        }
        // Names begin with the time and then the counter, so sorting by name gives the order in
        // which the files were written.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<TempFolder> scratch;
    fs::path dumpFolder;
    testing::LoopbackServer site;
    CookieJar jar;
    std::unique_ptr<InternetSession> session;
};

TEST_F(DumpFilesTest, ExchangeLeavesThreeFilesWithoutSecrets) {
    HttpClient client(*session, "user");
    ASSERT_TRUE(client.get("login.sorvikan.test", "/form", 80));
    ASSERT_TRUE(client.post("login.sorvikan.test", "/login", 80, "login=u&passwd=hunter2"));

    auto dumped = files();
    // Two exchanges at three files each.
    ASSERT_EQ(dumped.size(), 6u);
    const std::regex name(R"(\d{8}_\d{6}_(\d{4})_(send\.txt|recv_headers\.txt|recv\.dat))");
    const char* suffixes[] = {"send.txt", "recv_headers.txt", "recv.dat"};
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(dumped[i].first, m, name)) << dumped[i].first;
        // Each file gets its own counter, so the six files are numbered 0001 to 0006 and not per
        // exchange.
        EXPECT_EQ(m[1], "000" + std::to_string(i + 1));
        // Within each exchange the suffixes run send, received headers, body.
        EXPECT_EQ(m[2], suffixes[i % 3]);
        EXPECT_EQ(dumped[i].second.find("secret"), std::string::npos) << dumped[i].first;
        EXPECT_EQ(dumped[i].second.find("hunter2"), std::string::npos) << dumped[i].first;
    }
    // The send file holds the request line and headers, with a lowercase host header last.
    EXPECT_EQ(dumped[0].second, "GET /form\r\nhost:login.sorvikan.test\r\n");
    EXPECT_NE(dumped[1].second.find("\r\nSet-Cookie: ********\r\n"), std::string::npos);
    // Only headers are written for a request, so the form body carrying the password never reaches
    // the dump.
    EXPECT_EQ(dumped[3].second,
              "POST /login\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Cookie: ********\r\nhost:login.sorvikan.test\r\n");
    // The body file holds the response body as it was received.
    EXPECT_EQ(dumped[5].second, "welcome");

    struct stat st {};
    ASSERT_EQ(::stat(dumpFolder.c_str(), &st), 0);
    // The dump folder is created readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DumpFilesTest, EmptyOrMissingResponseIsStillDumped) {
    struct Case {
        const char* name;
        int port;
        bool ok;
        bool headers;
    };
    // A 200 with no body still yields received headers, while a refused connection yields none, so
    // its headers file is empty.
    const Case cases[] = {
        {"empty body", site.port(), true, true},
        {"refused", testing::closedPort(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the folder makes each case count only its own three files.
        fs::remove_all(dumpFolder);
        HttpClient client(*session, "user");
        EXPECT_EQ(client.get("127.0.0.1", "/empty", c.port), c.ok);
        auto dumped = files();
        ASSERT_EQ(dumped.size(), 3u);
        EXPECT_TRUE(dumped[0].first.ends_with("_send.txt"));
        EXPECT_EQ(dumped[1].second.empty(), !c.headers);
        // A missing or empty body is written as this placeholder line, so the body file is never
        // empty.
        EXPECT_EQ(dumped[2].second, "response body is empty\r\n");
    }
}

TEST_F(DumpFilesTest, NothingIsWrittenWhenOff) {
    // The dump is switched off on the live session, after it was built with debugLogFile on.
    session->dump().setEnabled(false);
    HttpClient client(*session, "user");
    ASSERT_TRUE(client.get("127.0.0.1", "/empty", site.port()));
    // Not even the folder is created.
    EXPECT_FALSE(fs::exists(dumpFolder));
}

}  // namespace
}  // namespace sorvikan::net

namespace sorvikan::net {
namespace {

TEST(TrafficDump, WithoutAFolderNothingIsWritten) {
    // With an empty folder path the dump stays disabled, even when it is switched on later.
    TrafficDump dump({}, true);
    EXPECT_FALSE(dump.enabled());
    dump.setEnabled(true);
    EXPECT_FALSE(dump.enabled());
}

}  // namespace
}  // namespace sorvikan::net
