#pragma once

// Which connections to open ahead of the bids due soon, gathered during the bid scheduler's
// walk over the auctions: one address per host (the plain item host, whose answer sends a bid
// on, each numbered page server the auctions were last seen on, and wherever earlier bids from
// those hosts posted their forms, such as an https form host), and how many bids may run at
// once (those due the same second).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/site_config.h"

namespace sorvikan::core {
class AucItem;
}
namespace sorvikan::site {
class ChainEstimate;
}

namespace sorvikan::bidding {

class WarmUpPlan {
public:
    // Bids due within this many seconds get their connections opened ahead; renewed this often,
    // since servers close idle connections after a few seconds; none in the last seconds, when
    // the bid itself needs the clients.
    static constexpr std::int64_t kAheadSeconds = 30;
    static constexpr std::int64_t kRenewSeconds = 3;
    static constexpr std::int64_t kQuietSeconds = 3;
    // Bids due together each hold a client with its connections from their chain until their
    // moment: the warm-up readies as many, up to the ten jobs that run at once. More would
    // be faster for a crowd of bids on a cold https host, but every warmed client renews its
    // connections with a request to each host every few seconds: a hundred would put some
    // three hundred requests in every renewal from one account, which a real site may take
    // for abuse. Bids past the ten open their connections in their own chains.
    static constexpr std::size_t kMostClients = 10;

    WarmUpPlan(const core::SiteConfig& site, std::int64_t now) : m_site(site), m_now(now) {}

    // Whether a plan is due at `now`, the last one having been sent at `last`.
    static bool due(std::int64_t now, const std::int64_t* last) {
        return !last || now < *last || now - *last >= kRenewSeconds;
    }

    // An auction whose bid would fire at fireAt (whole seconds, as the scheduler counts).
    void consider(const core::AucItem& item, std::int64_t fireAt);

    // After the walk: the form hosts the estimate learnt for the page hosts gathered.
    void addFormHosts(const site::ChainEstimate& estimate);

    bool empty() const { return m_addresses.empty(); }
    std::vector<std::string> addresses() const;
    // As many clients as bids may run at once, up to `limit`.
    std::size_t clients(std::size_t limit) const;

private:
    const core::SiteConfig& m_site;
    const std::int64_t m_now;
    std::map<std::int32_t, std::string> m_addresses;
    std::vector<std::string> m_formAddresses;
    std::map<std::int64_t, std::size_t> m_bidsAt;
};

}  // namespace sorvikan::bidding
