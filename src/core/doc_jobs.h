#pragma once

// What the document asks of the job machinery and the frame window. The scheduler of the
// network layer implements it; without one the document does its own side only.
//
// Items and persons handed over here may be destroyed before their jobs end: a job keeps the
// auction or seller ID, never the pointer, and the document looks the ID up when the job ends.

#include <vector>

namespace sorvikan::core {

class AucItem;
class Person;

class DocJobs {
public:
    virtual ~DocJobs() = default;

    // The document has already set the item's or person's job status to 1 (started).
    virtual void startItemInfo(AucItem& item) = 0;
    virtual void startThumbnail(AucItem& item, int thumbnailOption) = 0;
    virtual void startPersonInfo(Person& person) = 0;
    // Starts a login job when one is needed (always when forced) and ID and password are set.
    virtual void ensureLogin(bool force) = 0;
    // Called before the items are destroyed.
    virtual void cancelJobsOf(const std::vector<AucItem*>& items) = 0;
    // Called before the whole contents are dropped (a new or another list): every job stops
    // and none of them may write into what the document holds next.
    virtual void contentsReplaced() {}
    // The items' reservations were set again or cancelled: a bid started for the old one (it
    // may be holding its final request for its moment) must not go out any more.
    virtual void withdrawBids(const std::vector<AucItem*>& items) { (void)items; }
    // A command for the main frame, run after the current one finishes.
    virtual void postFrameCommand(int commandId) = 0;
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
};

}  // namespace sorvikan::core
