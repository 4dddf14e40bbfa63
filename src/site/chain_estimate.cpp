#include "site/chain_estimate.h"

#include <algorithm>
#include <cmath>

#include "core/ascii_text.h"
#include "core/text_table.h"

namespace sorvikan::site {
namespace {

// A quarter of each new sample: a network that changed shows within a few bids.
constexpr double kMeanGain = 0.25;
constexpr double kSpreadGain = 0.25;
// The start comes this many spreads before the mean: early costs only a longer hold.
constexpr double kSpreadsInMargin = 4.0;
// Until a chain was measured: the item page and one form more.
constexpr double kChainPerPage = 2.0;

// Rounds to whole counts and clamps negatives to zero. For example, 1234.6 gives 1235 and -3 gives
// 0.
ChainEstimate::Duration micros(double value) {
    return ChainEstimate::Duration(static_cast<std::int64_t>(std::llround(std::max(value, 0.0))));
}

}  // namespace

// The first sample sets the mean and takes half of itself as the spread. Later samples move each
// by a quarter of the gap. For example, samples 100 then 200 give mean 100 and spread 50, then
// spread 50 + 0.25 × (100 − 50) = 62.5 and mean 125.
void ChainEstimate::Running::add(double sample) {
    if (samples == 0) {
        mean = sample;
        spread = sample / 2;
    } else {
        // The spread is updated before the mean, so it measures the gap to the mean as it stood
        // before this sample.
        spread += kSpreadGain * (std::fabs(sample - mean) - spread);
        mean += kMeanGain * (sample - mean);
    }
    ++samples;
}

ChainEstimate::Host& ChainEstimate::hostLocked(std::string_view name) {
    auto it = m_hosts.find(name);
    // A host's record is created on its first note or form origin. figures, measured and
    // formOrigins only look records up and never create one.
    if (it == m_hosts.end()) it = m_hosts.emplace(std::string(name), Host{}).first;
    return it->second;
}

void ChainEstimate::noteChain(std::string_view host, Duration took) {
    std::lock_guard lock(m_mutex);
    hostLocked(host).chain.add(static_cast<double>(took.count()));
}

void ChainEstimate::noteSend(std::string_view host, Duration took) {
    std::lock_guard lock(m_mutex);
    hostLocked(host).send.add(static_cast<double>(took.count()));
}

void ChainEstimate::notePage(std::string_view host, Duration took) {
    std::lock_guard lock(m_mutex);
    hostLocked(host).page.add(static_cast<double>(took.count()));
}

void ChainEstimate::noteExchange(std::string_view host, Duration ready, Duration firstByte,
                                 bool newConnection) {
    // An exchange without a first-byte time is dropped before the lock is taken.
    if (firstByte <= Duration::zero()) return;
    std::lock_guard lock(m_mutex);
    Host& h = hostLocked(host);
    if (newConnection) {
        h.newFirstByte.add(static_cast<double>(firstByte.count()));
        return;
    }
    // What went before the request on a kept connection is the client's own; of the exchange,
    // half is the request's way there.
    const Duration oneWay = firstByte <= ready ? ready : ready + (firstByte - ready) / 2;
    h.oneWay.add(static_cast<double>(oneWay.count()));
    // The sample also feeds a figure over all hosts, which oneWayLocked falls back on for a host
    // without its own samples.
    m_anyOneWay.add(static_cast<double>(oneWay.count()));
}

std::optional<ChainEstimate::Duration> ChainEstimate::oneWayLocked(const Host* host) const {
    if (host && host->oneWay.samples > 0) return micros(host->oneWay.mean);
    if (m_anyOneWay.samples > 0) return micros(m_anyOneWay.mean);
    return std::nullopt;
}

void ChainEstimate::noteFormOrigin(std::string_view pageHost, std::string_view origin) {
    // An empty origin, or one equal to the page host, is not recorded. Every other origin is kept
    // once, in the order first seen.
    if (origin.empty() || origin == pageHost) return;
    std::lock_guard lock(m_mutex);
    std::vector<std::string>& origins = hostLocked(pageHost).formOrigins;
    if (std::find(origins.begin(), origins.end(), origin) == origins.end())
        origins.emplace_back(origin);
}

std::vector<std::string> ChainEstimate::formOrigins(std::string_view pageHost) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hosts.find(pageHost);
    return it == m_hosts.end() ? std::vector<std::string>{} : it->second.formOrigins;
}

ChainEstimate::Figures ChainEstimate::figuresLocked(const Host* host) const {
    Figures figures;
    const Duration minMargin = kMinMargin;
    if (host && host->chain.samples > 0) {
        figures.chain = micros(host->chain.mean);
        // The margin is four spreads but never under kMinMargin. For example, a 30 ms spread gives
        // 120 ms unless kMinMargin is larger.
        figures.margin = std::max(minMargin, micros(kSpreadsInMargin * host->chain.spread));
        figures.chainSamples = host->chain.samples;
    } else if (host && host->page.samples > 0) {
        // Without a chain sample, a chain is taken as two pages. A 300 ms page mean gives a 600 ms
        // chain, with a margin of eight page spreads.
        figures.chain = micros(kChainPerPage * host->page.mean);
        figures.margin =
            std::max(minMargin, micros(kChainPerPage * kSpreadsInMargin * host->page.spread));
    } else {
        figures.chain = kSeedChain;
        figures.margin = minMargin;
    }
    if (host && host->send.samples > 0) figures.send = micros(host->send.mean);
    return figures;
}

bool ChainEstimate::measured(std::string_view host) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hosts.find(host);
    // Sends and exchanges do not count here; only chain or page samples move the figures away from
    // the seed.
    return it != m_hosts.end() && (it->second.chain.samples > 0 || it->second.page.samples > 0);
}

ChainEstimate::Figures ChainEstimate::figures(std::string_view host) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hosts.find(host);
    return figuresLocked(it == m_hosts.end() ? nullptr : &it->second);
}

ChainEstimate::Duration ChainEstimate::chainLead(std::string_view host) const {
    const Figures f = figures(host);
    return f.chain + f.margin;
}

std::optional<ChainEstimate::Duration> ChainEstimate::sendLead(std::string_view host,
                                                               Connection connection) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hosts.find(host);
    const Host* h = it == m_hosts.end() ? nullptr : &it->second;
    const std::optional<Duration> oneWay = oneWayLocked(h);
    if (connection == Connection::Kept) {
        // On a kept connection, a measured send time wins over the one-way figure.
        if (h && h->send.samples > 0) return micros(h->send.mean);
        return oneWay;
    }
    // A new connection: everything until the answer's first byte but the answer's way back.
    if (!h || h->newFirstByte.samples == 0 || !oneWay) return std::nullopt;
    // On a new connection, the lead is the mean time to first byte less one way back, but never
    // below the one-way time. For example, 40 ms and 6 ms give 34 ms, while 40 ms and 30 ms give
    // 30 ms.
    return std::max(*oneWay, micros(h->newFirstByte.mean) - *oneWay);
}

std::optional<ChainEstimate::Change> ChainEstimate::takeNoticeableChange() {
    std::lock_guard lock(m_mutex);
    // Hosts are visited in map order. Only the first one with a change is marked shown and
    // returned, so a further call finds the next.
    for (const auto& [name, host] : m_hosts) {
        if (host.chain.samples == 0 && host.page.samples == 0) continue;
        const Figures f = figuresLocked(&host);
        const Duration lead = f.chain + f.margin;
        auto shown = m_shown.find(name);
        if (shown != m_shown.end()) {
            const Duration moved =
                lead > shown->second ? lead - shown->second : shown->second - lead;
            const Duration noticeable =
                std::max<Duration>(std::chrono::milliseconds(10), shown->second / 10);
            if (moved <= noticeable) continue;
            shown->second = lead;
        } else {
            // A host's first measured lead is reported at once.
            m_shown.emplace(name, lead);
        }
        return Change{name, lead};
    }
    return std::nullopt;
}

std::string originOf(std::string_view scheme, std::string_view host, int port) {
    return core::lowerAsciiCopy(scheme) + "://" + core::lowerAsciiCopy(host) + ":" +
           std::to_string(port);
}

std::string leadText(ChainEstimate::Duration lead) {
    // Adds half a millisecond before truncating, which rounds a non-negative lead to the nearest
    // millisecond. For example, 1499 µs shows as "1 ms" and 1500 µs as "2 ms".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(lead + ChainEstimate::Duration(500));
    return std::to_string(ms.count()) + " ms";
}

std::string estimateLine(const ChainEstimate& estimate, std::string_view host) {
    // A host without any chain or page sample gets the no-estimate text, not the seed figures.
    if (!estimate.measured(host)) return std::string(core::text(core::TextId::ChainEstimateNone));
    const std::string lead = leadText(estimate.chainLead(host));
    const std::string name(host);
    return core::textf(core::TextId::ChainEstimateLine, lead.c_str(), name.c_str());
}

}  // namespace sorvikan::site
