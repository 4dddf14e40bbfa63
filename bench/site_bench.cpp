// The stand-in site under load: item pages requested by ten clients at once over loopback, beside
// a one-line page from the same server as the baseline (what httplib and loopback cost alone).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/demo_catalogue.h"
#include "sim/page_families.h"
#include "sim/site_server.h"

namespace {

using namespace sorvikan;

constexpr int kClients = 10;

struct Site {
    sim::SiteServer server{core::SiteConfig{}};
    std::vector<std::string> itemPaths;

    Site() {
        server.setCatalogue(sim::demoCatalogue(server.state().clock().now(), {}));
        sim::registerPageFamilies(server);
        server.addPage(sim::HostRole::SiteTop, sim::Method::Get, "/bench/ping",
                       [](const sim::PageRequest&, httplib::Response& response) {
                           response.set_content("pong", "text/plain");
                       });
        server.state().access([&](const sim::SiteData& data) {
            // Pages served without a redirection, as the program asks once it has learned
            // the server.
            for (const auto& [id, auction] : data.auctions)
                if (!auction.deleted) itemPaths.push_back("/jp/auction/" + id);
        });
        server.start("127.0.0.1", 0);
    }
};

Site& site() {
    static Site s;
    return s;
}

void requestLoop(benchmark::State& state, const std::string& host, bool itemPages) {
    Site& s = site();
    httplib::Client client("127.0.0.1", s.server.port());
    client.set_keep_alive(true);
    const httplib::Headers headers{{"Host", host}};
    std::size_t next = static_cast<std::size_t>(state.thread_index()) * 7;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string& path =
            itemPages ? s.itemPaths[next++ % s.itemPaths.size()] : std::string("/bench/ping");
        auto result = client.Get(path.c_str(), headers);
        if (!result || result->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        bytes += result->body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_ItemPages(benchmark::State& state) {
    requestLoop(state, "page1.auctions.sorvikan.test", true);
}

void BM_BaselinePing(benchmark::State& state) {
    requestLoop(state, "auctions.sorvikan.test", false);
}

BENCHMARK(BM_BaselinePing)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ItemPages)->Threads(kClients)->UseRealTime()->MinTime(2.0);

}  // namespace
