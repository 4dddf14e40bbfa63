#pragma once

// The item-information job: fetches an auction's page and reads it on its own thread; the
// owner thread then copies the reading into the auction (applyItemInfo).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/display_page.h"
#include "site/item_page_reader.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::site {

class ItemInfoJob final : public net::WorkerJob {
public:
    // serverNumber: the auction's ServerNumber (0 when none is known yet). The clock gives the
    // year of the end date, which the page leaves out; none reads the system clock.
    ItemInfoJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId,
                std::int32_t serverNumber, std::shared_ptr<const core::Clock> clock = nullptr);

    const std::string& auctionId() const { return key(); }
    // Once the thread has ended, when the page was fetched.
    const ItemPageReading& reading() const { return m_reading; }
    // How long the page took to arrive, its redirection included; zero unless it was read.
    std::chrono::microseconds fetchTime() const { return m_fetchTime; }
    // The display page rewritten beside the reading, for the owner thread to finish.
    DisplayPageDraft& displayDraft() { return m_display; }
    // Once the thread has ended: the site answered with its sign-in page instead of the item
    // page, so the session has gone (the job failed and nothing is read into the auction).
    bool signedOut() const { return m_signedOut; }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    const std::int32_t m_knownServer;
    const std::shared_ptr<const core::Clock> m_clock;
    ItemPageReading m_reading;
    std::chrono::microseconds m_fetchTime{};
    DisplayPageDraft m_display;
    bool m_signedOut = false;
};

// Owner thread, after the job's thread has ended: the status pair always, the page's fields
// and the learned page address only when the fetch succeeded and was not cancelled.
void applyItemInfo(core::AucItem& item, const ItemInfoJob& job);
// The same, taking the job's display page rather than making it again.
void applyItemInfo(core::AucItem& item, ItemInfoJob& job);

}  // namespace sorvikan::site
