/*
 * Starts the built site program as a child process with the given arguments, reads the "listening
 * on" lines it prints to learn the ports it picked, and talks to it with httplib using Host
 * headers to pick a site host. Program wraps the child process: the binary path goes in front of
 * the arguments and its output is piped so the printed lines can be read one at a time. Each run
 * ends with a signal or its own exit, and the test checks the exit status it yields.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/child_process.h"
#include "sim/test_certificates.h"

namespace {

// The site program started by this test; killed by its PID if the test leaves early.
class Program {
public:
    // The binary path becomes the first argument and output is piped, so firstLine can read what
    // the program prints.
    explicit Program(std::vector<std::string> arguments)
        : m_process(withBinary(std::move(arguments)), outputPipe()) {}

    // The first line the program prints, waiting at most ten seconds.
    std::string firstLine() { return m_process.readLine(std::chrono::seconds(10)); }

    // Sends the signal and returns the exit status, or -1 when the program did not exit.
    int stop(int signal) { return m_process.stop(signal, std::chrono::seconds(10)).value_or(-1); }
    // For runs that should end on their own; -1 means the program was still running after ten
    // seconds.
    int waitForExit() { return m_process.wait(std::chrono::seconds(10)).value_or(-1); }

private:
    static std::vector<std::string> withBinary(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), SORVIKAN_SITE_BINARY);
        return arguments;
    }
    static sorvikan::test::ChildProcess::Options outputPipe() {
        sorvikan::test::ChildProcess::Options options;
        options.outputPipe = true;
        return options;
    }

    sorvikan::test::ChildProcess m_process;
};

int portOf(const std::string& line) {
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) return 0;
    return std::atoi(line.c_str() + prefix.size());
}

TEST(ProgramTest, ListensOnLoopbackAndStopsOnSignals) {
    // A fresh program for each signal; port 0 lets the system choose a free port, which is why it
    // must be read from the output.
    for (int signal : {SIGTERM, SIGINT}) {
        Program program({"--port", "0"});
        const int port = portOf(program.firstLine());
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        // One port serves every site host, and the Host header chooses which one answers.
        auto result =
            client.Get("/cgi-bin/timer.pl", httplib::Headers{{"Host", "time.sorvikan.test"}});
        ASSERT_TRUE(result);
        EXPECT_NE(result->body.find(" UTC"), std::string::npos);
        // Status 0: the program exited normally after the signal within ten seconds.
        EXPECT_EQ(program.stop(signal), 0);
    }
}

TEST(ProgramTest, TakesTheSiteHostsFromTheSettingsFile) {
    // The process id in the folder name keeps runs of separate test processes apart.
    const auto folder =
        std::filesystem::temp_directory_path() / ("sim_program_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto config = folder / "settings.ini";
    // The settings replace the default host names; the item request below shows the item pages
    // then answer on "page." plus SiteTopHost.
    std::ofstream(config) << "[Site]\nSiteTopHost=auctions.example.test\nTimePageUrl=http://"
                             "clock.example.test/cgi-bin/timer.pl\n";
    Program program({"--port", "0", "--config", config.string()});
    const int port = portOf(program.firstLine());
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto item = client.Get("/jp/auction/s1000000008",
                           httplib::Headers{{"Host", "page.auctions.example.test"}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, 200);
    auto time = client.Get("/cgi-bin/timer.pl", httplib::Headers{{"Host", "clock.example.test"}});
    ASSERT_TRUE(time);
    EXPECT_EQ(time->status, 200);
    EXPECT_EQ(program.stop(SIGTERM), 0);
    std::filesystem::remove_all(folder);
}

TEST(ProgramTest, ServesHttpsBesideHttpWithTheGivenCertificate) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("sim_program_tls_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    sorvikan::sim::TestCertificates certificates;
    std::string error;
    ASSERT_TRUE(sorvikan::sim::writeTestCertificates(
        folder, sorvikan::sim::standInHostNames("sorvikan.test"), certificates, error))
        << error;
    // "--tls" takes two paths, certificate then key; the latency is 5.
    Program program({"--port", "0", "--latency", "5", "--tls", certificates.certificate.string(),
                     certificates.key.string()});
    const int port = portOf(program.firstLine());
    // The https port is announced on the second printed line, after the plain one.
    const std::string secureLine = program.firstLine();
    const std::string prefix = "listening for https on 127.0.0.1:";
    ASSERT_EQ(secureLine.rfind(prefix, 0), 0u) << secureLine;
    const int securePort = std::atoi(secureLine.c_str() + prefix.size());
    ASSERT_GT(port, 0);
    ASSERT_GT(securePort, 0);
    const httplib::Headers time{{"Host", "time.sorvikan.test"}};
    httplib::Client plain("127.0.0.1", port);
    auto answer = plain.Get("/cgi-bin/timer.pl", time);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The name check against the site's hosts is the program's session's (NetworkTest); here
    // only that the port speaks TLS with this certificate.
    httplib::SSLClient secure("127.0.0.1", securePort);
    // The test authority is not one httplib knows, so verification is turned off here.
    secure.enable_server_certificate_verification(false);
    answer = secure.Get("/cgi-bin/timer.pl", time);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(program.stop(SIGTERM), 0);
    std::filesystem::remove_all(folder);
}

TEST(ProgramTest, BadArgumentsAreRefused) {
    // Each argument list must be refused: no arguments, a missing or non-numeric value, a port
    // above 65535, an unknown option, missing files, an unreadable address, a latency that is not
    // a number or too large, and "--tls" with only one path.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port"},
        {"--port", "x"},
        {"--port", "70000"},
        {"--port", "0", "--frobnicate"},
        {"--port", "0", "--catalogue", "/nonexistent/catalogue.json"},
        {"--port", "0", "--bind", "not-an-address"},
        {"--port", "0", "--latency", "x"},
        {"--port", "0", "--latency", "20000"},
        {"--port", "0", "--tls", "/nonexistent/cert.pem"},
        {"--port", "0", "--tls", "/nonexistent/cert.pem", "/nonexistent/key.pem"},
        {"--port", "0", "--tls-port", "70000"},
    };
    for (const auto& arguments : cases) {
        Program program(arguments);
        const int status = program.waitForExit();
        // The last argument names the case in the failure message.
        EXPECT_GT(status, 0) << (arguments.empty() ? "(none)" : arguments.back());
        // Statuses of 128 and up are treated as a crash by this check.
        EXPECT_LT(status, 128) << "no crash";
    }
}

}  // namespace
