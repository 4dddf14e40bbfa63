// sorvikan-site: the stand-in auction site on one loopback address.

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp932.h"
#include "core/ini_settings.h"
#include "core/memory_settings.h"
#include "core/site_config.h"
#include "sim/demo_catalogue.h"
#include "sim/page_families.h"
#include "sim/site_json.h"
#include "sim/site_server.h"
#include "sim/state_file.h"

namespace {

// The settings section that gives the built-in accounts their passwords, keyed by account id.
constexpr std::string_view kDemoPasswordSection = "StandInUsers";

// port -1 means not given, so parseArguments can require --port while still allowing 0; tlsPort 0
// lets the server pick a port.
struct Options {
    int port = -1;
    std::string bind = "127.0.0.1";
    std::string config;
    std::string catalogue;
    std::string state;
    int latencyMs = 0;
    std::string tlsCert;
    std::string tlsKey;
    int tlsPort = 0;
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: sorvikan-site --port N [--bind ADDRESS] [--config FILE] "
        "[--catalogue FILE] [--state FILE]\n"
        "                     [--latency MS] [--tls CERT KEY [--tls-port N]]\n"
        "  --latency MS    answer as over a network with this round trip (a new connection\n"
        "                  costs one more, two more over https)\n"
        "  --tls CERT KEY  also serve https, with this certificate and key (PEM files), on\n"
        "                  --tls-port (0, the default, picks a free port); the bid forms\n"
        "                  then post over https\n",
        to);
}

// Takes 1 to 5 ASCII digits; the five-digit cap keeps value from overflowing before the range
// test. "99999" fails the last check and "123456" the first. --latency reuses it and then caps the
// value at 10000.
bool parsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

// Walks argv once; the value lambda consumes the next argument by advancing i. The first problem
// sets error and stops, and --help prints to stdout and exits 0 at once, whatever follows.
bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        }
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--port") {
            if (!value(text)) return false;
            if (!parsePort(text, options.port)) {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
        } else if (arg == "--bind") {
            if (!value(options.bind)) return false;
        } else if (arg == "--config") {
            if (!value(options.config)) return false;
        } else if (arg == "--catalogue") {
            if (!value(options.catalogue)) return false;
        } else if (arg == "--state") {
            if (!value(options.state)) return false;
        } else if (arg == "--latency") {
            if (!value(text)) return false;
            if (!parsePort(text, options.latencyMs) || options.latencyMs > 10000) {
                error = "--latency needs milliseconds from 0 to 10000";
                return false;
            }
        } else if (arg == "--tls") {
            // --tls takes two following arguments; if either is missing, this message replaces the
            // one value() set.
            if (!value(options.tlsCert) || !value(options.tlsKey)) {
                error = "--tls needs a certificate file and a key file";
                return false;
            }
        } else if (arg == "--tls-port") {
            if (!value(text)) return false;
            if (!parsePort(text, options.tlsPort)) {
                error = "--tls-port needs a number from 0 to 65535";
                return false;
            }
        } else {
            error = "unknown argument: " + std::string(arg);
            return false;
        }
    }
    // Checked after the loop so --port may appear anywhere.
    if (options.port < 0) {
        error = "--port is required (0 picks a free port)";
        return false;
    }
    return true;
}

}  // namespace

// Start-up order: parse arguments, block stop signals, load settings and site config, build the
// catalogue, overlay saved state, register pages, then listen until a signal arrives.
int main(int argc, char** argv) {
    using namespace sorvikan;
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "sorvikan-site: %s\n", error.c_str());
        usage(stderr);
        return 2;
    }

    // Signals are taken by sigwait on the main thread; every other thread must leave them be.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Set before the server starts threads, since new threads inherit the mask; ignoring SIGPIPE
    // makes a write to a closed connection fail instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The same settings file as the program's, so both agree on the site's host names.
    std::unique_ptr<core::MemorySettings> settings;
    // Without --config an empty in-memory store is used, so every setting lookup finds nothing.
    if (options.config.empty()) {
        settings = std::make_unique<core::MemorySettings>();
    } else {
        auto ini = std::make_unique<core::IniSettings>(options.config);
        if (!ini->loaded()) {
            std::fprintf(stderr, "sorvikan-site: %s\n", ini->error().c_str());
            return 1;
        }
        settings = std::move(ini);
    }
    std::vector<std::string> problems;
    core::SiteConfig site = core::loadSiteConfig(*settings, &problems);
    // Config problems are printed after conversion from CP932 to UTF-8 but do not stop start-up.
    for (const auto& problem : problems)
        std::fprintf(stderr, "sorvikan-site: %s\n", core::cp932::toUtf8(problem).c_str());

    sim::SiteServer server(site);
    // One timestamp from the server's clock is used for loading both the catalogue and the state
    // file.
    const sim::WallMicros now = server.state().clock().now();
    sim::SiteData data;
    // A catalogue file replaces the built-in demo data; otherwise the two demo accounts take
    // passwords from kDemoPasswordSection, or "" when a key is absent.
    if (!options.catalogue.empty()) {
        if (!sim::loadCatalogueFile(options.catalogue, now, data, error)) {
            std::fprintf(stderr, "sorvikan-site: %s\n", error.c_str());
            return 1;
        }
    } else {
        std::map<std::string, std::string> passwords;
        for (const char* user : {sim::kDemoUser1, sim::kDemoUser2})
            passwords[user] =
                core::cp932::toUtf8(settings->getString(kDemoPasswordSection, user, ""));
        data = sim::demoCatalogue(now, passwords);
    }
    server.setCatalogue(data);

    std::unique_ptr<sim::StateFileWriter> stateWriter;
    if (!options.state.empty()) {
        // Loaded into the server's live data under its lock after setCatalogue, so saved state
        // lands on top of the catalogue; a failed load ends start-up.
        bool loaded = server.state().access([&](sim::SiteData& current) {
            return sim::loadStateFile(options.state, now, current, error);
        });
        if (!loaded) {
            std::fprintf(stderr, "sorvikan-site: %s\n", error.c_str());
            return 1;
        }
        // A writer is created only when a state path was given.
        stateWriter = std::make_unique<sim::StateFileWriter>(server.state(), options.state);
    }

    sim::registerPageFamilies(server);
    server.setLatency(std::chrono::milliseconds(options.latencyMs));
    // https starts only if plain http started; if either fails, stop() shuts down whatever had
    // already started.
    if (!server.start(options.bind, options.port, &error) ||
        (!options.tlsCert.empty() &&
         !server.startTls(options.tlsPort, options.tlsCert, options.tlsKey, &error))) {
        std::fprintf(stderr, "sorvikan-site: %s\n", error.c_str());
        server.stop();
        return 1;
    }
    // Prints the port actually bound, which matters when --port 0 picked one, and flushes so a
    // reader of the pipe sees it at once.
    std::printf("listening on %s:%d\n", server.bindAddress().c_str(), server.port());
    if (server.tlsPort() != 0)
        std::printf("listening for https on %s:%d\n", server.bindAddress().c_str(),
                    server.tlsPort());
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGTERM or SIGINT, then stops the server before the state writer.
    sigwait(&stopSignals, &received);
    server.stop();
    if (stateWriter) stateWriter->stop();
    return 0;
}
