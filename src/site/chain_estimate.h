#pragma once

// How long a bid takes on the way to the site, per host, learnt from the bids, bid tests and
// item refreshes that went before. Two figures matter for landing a bid on its second: the
// chain (from the first request of a bid to the confirmation form in hand), which says how early
// a bid must start, and the send time of the final request (from handing it over until the site
// has it), which says how early before the moment it must leave. The send time depends on the
// connection: on one kept open it is half an exchange; a new one first pays its set-up, which
// only some of the times libcurl reports show (a proxy or a server that opens its own
// connection first hides it in the wait for the answer), so it is learnt from exchanges on new
// connections measured against those on kept ones.
//
// It also keeps where the bids' forms were posted from each page host, so that the connections
// there can be opened ahead of the next bids like the page hosts' own.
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
#include <vector>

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
    // The figures that depend on the connection (the send times, the exchanges, the form
    // origins) are kept per origin (originOf): http and https to one host are separate
    // connections with separate set-ups.

    // A final request's send time on a connection that was kept open: half its exchange.
    void noteSend(std::string_view host, Duration took);
    // Any exchange with a host, from the handover to the answer's first byte (`ready` of it
    // spent before the request could go), on a connection kept open or a new one.
    void noteExchange(std::string_view host, Duration ready, Duration firstByte,
                      bool newConnection);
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

    // How long a request to the host takes to reach it. On a kept connection: the final
    // requests timed there, else half the exchanges on kept connections there, else those of
    // any host (the site's hosts share the way). On a new connection: that and the set-up the
    // host's new connections cost. Nothing when that was never measured.
    enum class Connection { Kept, New };
    std::optional<Duration> sendLead(std::string_view host,
                                     Connection connection = Connection::Kept) const;

    // Where forms read from pages of the page origin were posted: origins other than the page's
    // own, each once, in the order first seen.
    void noteFormOrigin(std::string_view pageHost, std::string_view origin);
    std::vector<std::string> formOrigins(std::string_view pageHost) const;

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
        Running oneWay;        // half an exchange on a kept connection
        Running newFirstByte;  // handover to first byte on a new connection
        std::vector<std::string> formOrigins;
    };
    Figures figuresLocked(const Host* host) const;
    Host& hostLocked(std::string_view name);
    std::optional<Duration> oneWayLocked(const Host* host) const;

    mutable std::mutex m_mutex;
    std::map<std::string, Host, std::less<>> m_hosts;
    // Half an exchange on a kept connection, over all hosts.
    Running m_anyOneWay;
    std::map<std::string, Duration, std::less<>> m_shown;
};

// "http://host:80" style name of where a connection goes, with the host in lower case.
std::string originOf(std::string_view scheme, std::string_view host, int port);

// "240 ms" style text of a lead, for the front ends.
std::string leadText(ChainEstimate::Duration lead);
// The status window's line for a host (CP932): its lead, or that nothing was measured yet.
std::string estimateLine(const ChainEstimate& estimate, std::string_view host);

}  // namespace sorvikan::site
