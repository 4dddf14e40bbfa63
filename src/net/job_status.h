#pragma once

// What an auction's job statuses read when its jobs end without results. A status must never be
// left at 1 (running) with no job behind it, and a bid that was never sent must not read as
// placed: a stopped bid shows as stopped with a message, and does not fire again until the user
// sets the reservation again.

#include "core/auc_item.h"
#include "net/job_kind.h"

namespace sorvikan::net {

class CommScheduler;

// A waiting job of this kind for the auction was dropped without running.
void resetForDroppedJob(core::AucItem& item, JobKind droppedKind);

// For the bid completion handler when the job was cancelled: turns a running bid status (1) into
// the stopped-bid failure, unless a newer bid job for the auction is still waiting.
void settleCancelledBid(core::AucItem& item, const CommScheduler& scheduler);

}  // namespace sorvikan::net
