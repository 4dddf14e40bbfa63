#pragma once

// The import's first step without its widgets: one search-result job over the given list
// addresses, polled by the front end's 500 ms timer, with the page limit the user may change
// while it runs, a stop that keeps what was found and a retry. The found list is filled only
// once a job has ended.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/site_config.h"
#include "net/connection_info.h"
#include "site/search_result_job.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::tools {

// The limits the slider offers, position by position; 0 (the last) is no limit.
inline constexpr std::array<std::int32_t, 18> kPageLimitSteps{1,  2,  3,  4,  5,  6,  7,   8,   9,
                                                              10, 15, 20, 30, 40, 50, 100, 200, 0};

// The slider position for a limit: 0 gives the last position, below 1 the first, otherwise
// the highest position whose limit does not pass it.
int pageLimitPosition(std::int32_t limit);
// The limit at a position; positions outside the slider are taken as its nearest end.
std::int32_t pageLimitAt(int position);

class ListingFetch {
public:
    static constexpr std::string_view kSection = "DlgTakeInWizStart";
    static constexpr int kPollMilliseconds = 500;

    // Reads the stored limit ("MaxPages"); settings must outlive the object.
    ListingFetch(net::ConnectionInfo connection, core::SiteConfig site,
                 std::vector<std::string> addresses, core::Settings& settings);
    // A running job is stopped and awaited; the limit is stored.
    ~ListingFetch();
    ListingFetch(const ListingFetch&) = delete;
    ListingFetch& operator=(const ListingFetch&) = delete;

    // Starts the job with the current limit (when the page is shown).
    void start();
    // The poll: hands the results over once the job has ended. False when the timer should stop.
    bool tick();
    // "現時点で取得できたところまでで終了": stops the job, waits for it and takes what it found.
    void finishNow();
    // "再試行": drops the job (stopping it first) and starts a new one with the current limit.
    void retry();
    // The slider moved: the running job reads the new limit before its next page.
    void setSliderPosition(int position);
    int sliderPosition() const { return pageLimitPosition(m_limit); }
    std::int32_t pageLimit() const { return m_limit; }

    bool hasJob() const { return m_job != nullptr; }
    bool running() const;
    // A job has ended, its entries were handed over and it found something.
    bool canProceed() const;
    const std::vector<site::SearchResultEntry>& found() const { return m_found; }

    // The page's texts (CP932). resultText is empty while the job runs.
    std::string resultText() const;
    std::string limitText() const;
    std::string progressText() const;
    std::string foundText() const;

private:
    void stopAndWait();
    void handOver();

    net::ConnectionInfo m_connection;
    core::SiteConfig m_site;
    std::vector<std::string> m_addresses;
    core::Settings& m_settings;
    std::int32_t m_limit;
    std::unique_ptr<site::SearchResultJob> m_job;
    // The job's entries went into the found list already.
    bool m_handedOver = false;
    std::vector<site::SearchResultEntry> m_found;
};

}  // namespace sorvikan::tools
