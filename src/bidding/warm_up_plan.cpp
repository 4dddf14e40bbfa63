/*
 * Collects, during one walk over the auctions, the addresses to warm before bids due 3 to 30
 * seconds from m_now, together with how many bids share each due second. consider() must see every
 * auction before addFormHosts() is called, since the form origins are looked up from the page
 * addresses gathered so far. addresses() lists the page addresses in server-number order and then
 * the form roots, and clients() gives the busiest second's count.
 */
#include "bidding/warm_up_plan.h"

#include <algorithm>

#include "core/auc_item.h"
#include "core/job_status.h"
#include "core/site_addresses.h"
#include "site/chain_estimate.h"

namespace sorvikan::bidding {

void WarmUpPlan::consider(const core::AucItem& item, std::int64_t fireAt) {
    // Markers, reservations without an amount and statuses that cannot fire are skipped.
    if (item.BidPrice == 0 || item.isMarker() || !core::bidMayFire(item.BidValue)) return;
    // Inclusive window: with m_now 100, fireAt 102 is too close, 130 is taken and 131 is too far.
    if (fireAt - m_now < kQuietSeconds || fireAt - m_now > kAheadSeconds) return;
    ++m_bidsAt[fireAt];
    // Key 0 is the plain item host; try_emplace keeps the first address seen for each server
    // number.
    m_addresses.try_emplace(0, core::itemPageUrl(m_site, item.AuctionId, 0));
    if (item.ServerNumber != 0)
        m_addresses.try_emplace(item.ServerNumber,
                                core::itemPageUrl(m_site, item.AuctionId, item.ServerNumber));
}

void WarmUpPlan::addFormHosts(const site::ChainEstimate& estimate) {
    for (const auto& [server, address] : m_addresses) {
        const auto page = core::splitAddress(address);
        if (!page) continue;
        for (const std::string& origin :
             estimate.formOrigins(site::originOf(page->scheme, page->host, page->port))) {
            // The host's root: any answer opens the connection, and a HEAD of it changes nothing.
            std::string root = origin + "/";
            // Linear search keeps each root once across all page hosts.
            if (std::find(m_formAddresses.begin(), m_formAddresses.end(), root) ==
                m_formAddresses.end())
                m_formAddresses.push_back(std::move(root));
        }
    }
}

std::vector<std::string> WarmUpPlan::addresses() const {
    std::vector<std::string> out;
    out.reserve(m_addresses.size() + m_formAddresses.size());
    for (const auto& [server, address] : m_addresses) out.push_back(address);
    out.insert(out.end(), m_formAddresses.begin(), m_formAddresses.end());
    return out;
}

std::size_t WarmUpPlan::clients(std::size_t limit) const {
    std::size_t together = 0;
    // Example: two bids at second 120 and one at 125 give 2, capped by limit.
    for (const auto& [second, count] : m_bidsAt) together = std::max(together, count);
    return std::min(together, limit);
}

}  // namespace sorvikan::bidding
