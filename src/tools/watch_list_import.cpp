/*
 * Reads the watch list through its job and adds what it found to the document. importWatchList
 * adds nothing unless the reading found auctions.
 */
#include "tools/watch_list_import.h"

#include "core/text_table.h"
#include "core/velto_doc.h"
#include "site/watch_list_jobs.h"

namespace sorvikan::tools {

WatchListReading readWatchList(net::ConnectionInfo connection, const core::SiteConfig& site,
                               net::JobProgress* progress) {
    site::WatchListGetJob job(std::move(connection), site);
    WatchListReading reading;
    // A stopped run returns the reading untouched, with no message for the user.
    if (net::RunWithProgress(job, progress) == net::RunOutcome::Stopped) return reading;
    if (job.failed()) {
        reading.result = WatchListReading::Result::Failed;
        reading.message =
            std::string(core::text(core::TextId::WatchListError)) + job.errorMessage();
    } else if (job.auctionIds().empty()) {
        reading.result = WatchListReading::Result::Empty;
        reading.message = core::text(core::TextId::WatchListEmpty);
    } else {
        reading.result = WatchListReading::Result::Found;
        reading.auctionIds = job.auctionIds();
    }
    return reading;
}

std::vector<core::AucItem*> importWatchList(core::CVeltoDoc& doc, const WatchListReading& reading) {
    if (reading.result != WatchListReading::Result::Found) return {};
    return doc.AddAuctions(reading.auctionIds);
}

}  // namespace sorvikan::tools
