#pragma once

// How long a bid takes on the way to the site, per host, learnt from the bids, bid tests and
// item refreshes that went before. Two figures matter for landing a bid on its second: the
// chain (from the first request of a bid to the confirmation form in hand), which says how early
// a bid must start, and the send time of the final request (from handing it over until the site
// has it), which says how early before the moment it must leave.
//
// Each figure is a running mean weighted towards recent samples, with a margin of a few times
// their recent spread, so that a network that turns slow moves the start earlier within a few
// bids and a calm one lets it come back. Any thread may feed it and read it.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::site {

class ChainEstimate {
public:
    using Duration = std::chrono::microseconds;

    // Before anything was measured: a chain of three requests over a slow network.
    static constexpr std::chrono::milliseconds kSeedChain{1000};
    // The margin never drops below this: a tick, a thread that wakes late.
    static constexpr std::chrono::milliseconds kMinMargin{20};

    // A bid's chain up to its confirmation form (or a bid test's up to its preview).
    void noteChain(std::string_view host, Duration took);
    // A final request's send time: its connection set up plus half the rest of the exchange.
    void noteSend(std::string_view host, Duration took);
    // One item page fetched whole (with its redirection), as a refresh does: until a chain was
    // measured on the host, a chain is taken as that and one form more.
    void notePage(std::string_view host, Duration took);

    struct Figures {
        Duration chain{};              // the chain's running mean
        Duration margin{};             // added to it for the start
        std::optional<Duration> send;  // the final request's send time, once measured
        int chainSamples = 0;
    };
    Figures figures(std::string_view host) const;
    // Whether a chain or a page of the host was measured: else the figures are the seed.
    bool measured(std::string_view host) const;
    // How long before the moment the chain should start: the mean plus its margin.
    Duration chainLead(std::string_view host) const;
    std::optional<Duration> sendLead(std::string_view host) const;

    // Counts the changes a front end should show: a lead that moved by more than a tenth of
    // itself (and at least 10 ms) since the last shown. Each call returns the host and lead
    // that moved, once.
    struct Change {
        std::string host;
        Duration lead{};
    };
    std::optional<Change> takeNoticeableChange();

private:
    // A mean with the spread of recent samples around it (the way round-trip timers keep one).
    struct Running {
        double mean = 0;
        double spread = 0;
        int samples = 0;
        void add(double sample);
    };
    struct Host {
        Running chain;
        Running send;
        Running page;
    };
    Figures figuresLocked(const Host* host) const;

    mutable std::mutex m_mutex;
    std::map<std::string, Host, std::less<>> m_hosts;
    std::map<std::string, Duration, std::less<>> m_shown;
};

// "240 ms" style text of a lead, for the front ends.
std::string leadText(ChainEstimate::Duration lead);
// The status window's line for a host (CP932): its lead, or that nothing was measured yet.
std::string estimateLine(const ChainEstimate& estimate, std::string_view host);

}  // namespace sorvikan::site
