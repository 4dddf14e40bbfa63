/*
 * Wraps one import in the document: the constructor adds the entries' auctions and installs the
 * take-in filter. The progress queries compare the document's live pending and accepted counts
 * with those taken at the start. The destructor drops the filter again.
 */
#include "tools/take_in_import.h"

#include <algorithm>

#include "core/auc_item.h"
#include "core/text_table.h"
#include "core/velto_doc.h"

namespace sorvikan::tools {

TakeInImport::TakeInImport(core::CVeltoDoc& doc,
                           const std::vector<site::SearchResultEntry>& entries,
                           std::unique_ptr<AuctionFilter> takeInFilter, const void* sender)
    : m_doc(doc) {
    if (entries.empty()) {
        m_doc.setTakeInFilter(nullptr);
        return;
    }
    m_doc.setTakeInFilter(std::move(takeInFilter));
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const site::SearchResultEntry& entry : entries) ids.push_back(entry.AuctionId);
    for (core::AucItem* item : m_doc.AddAuctions(ids, sender)) m_created.push_back(item->AuctionId);
    // Only with a filter do new auctions wait. Without one, total stays 0, so filtering() is false
    // and done() is true at once.
    if (m_doc.takeInFilter()) m_total = m_doc.pendingFilterCount();
    m_acceptedSeen = m_doc.acceptedCount();
}

TakeInImport::~TakeInImport() {
    m_doc.setTakeInFilter(nullptr);
}

AuctionFilter* TakeInImport::filter() const {
    return dynamic_cast<AuctionFilter*>(m_doc.takeInFilter());
}

int TakeInImport::processed() const {
    // Clamped so that changes made elsewhere cannot push the count outside 0..total: total 5 with
    // 2 still pending gives 3.
    return std::clamp(m_total - m_doc.pendingFilterCount(), 0, m_total);
}

int TakeInImport::accepted() const {
    return m_doc.acceptedCount();
}

std::string TakeInImport::progressText() const {
    return core::textf(core::TextId::ImportProgress, accepted(), processed(), m_total);
}

void TakeInImport::setShowWhileFiltering(bool on) {
    if (AuctionFilter* f = filter()) f->ShowWhileFiltering = on;
}

bool TakeInImport::takeAcceptedToShow() {
    // The seen count moves on every call, so a rise is reported only on the call that first sees
    // it, even when the list is not following.
    const bool more = m_doc.acceptedCount() > m_acceptedSeen;
    m_acceptedSeen = m_doc.acceptedCount();
    const AuctionFilter* f = filter();
    return more && f && f->ShowWhileFiltering;
}

std::size_t TakeInImport::stopRemaining(const void* sender) {
    std::vector<core::AucItem*> waiting;
    for (core::AucItem* item : m_doc.auctions())
        if (item->PendingFilter) waiting.push_back(item);
    // Deleting takes the pending marks off the count as well.
    m_doc.DeleteAuctions(waiting, sender);
    return waiting.size();
}

}  // namespace sorvikan::tools
