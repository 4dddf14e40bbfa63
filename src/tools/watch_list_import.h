#pragma once

// The watch-list import: the signed-in user's watch list read under the progress window, then
// either a message for the user or the auctions for the document.

#include <string>
#include <vector>

#include "core/site_config.h"
#include "net/connection_info.h"
#include "net/job_runner.h"

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::tools {

struct WatchListReading {
    enum class Result { Cancelled, Failed, Empty, Found };
    Result result = Result::Cancelled;
    // For Failed and Empty: the message box's text (CP932).
    std::string message;
    std::vector<std::string> auctionIds;
};

// progress: none waits without a window.
WatchListReading readWatchList(net::ConnectionInfo connection, const core::SiteConfig& site,
                               net::JobProgress* progress);

// For Found: the document takes the auctions it does not have yet (each gets its information
// job) and shows the auction list. Returns the auctions made.
std::vector<core::AucItem*> importWatchList(core::CVeltoDoc& doc, const WatchListReading& reading);

}  // namespace sorvikan::tools
