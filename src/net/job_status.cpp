#include "net/job_status.h"

#include "core/text_table.h"
#include "net/comm_scheduler.h"

namespace sorvikan::net {
namespace {

void markBidStopped(core::AucItem& item) {
    if (item.BidValue != core::BidStatus::Running) return;
    item.BidValue = core::BidStatus::Failed;
    item.BidMsg = std::string(core::text(core::TextId::BidStopped));
}

}  // namespace

void resetForDroppedJob(core::AucItem& item, JobKind droppedKind) {
    if (item.AucItemValue == core::JobStatus::Running) {
        item.AucItemValue = core::JobStatus::Done;
        item.AucItemMsg.clear();
    }
    if (item.ThumbnailValue == core::JobStatus::Running) {
        item.ThumbnailValue = core::JobStatus::Done;
        item.ThumbnailMsg.clear();
    }
    // Only the dropped bid job itself decides the bid status: another job of the auction may
    // still be placing it.
    if (droppedKind == JobKind::BidForItem) markBidStopped(item);
}

void settleCancelledBid(core::AucItem& item, const CommScheduler& scheduler) {
    if (scheduler.isWaiting(JobKind::BidForItem, item.AuctionId)) return;
    markBidStopped(item);
}

}  // namespace sorvikan::net
