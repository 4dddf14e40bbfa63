#pragma once

// The document's side of an import: the chosen auctions go into the list, and with a take-in
// filter each new auction waits for its page before the filter decides whether it stays. The
// document gives the verdict when an auction's information job ends; TakeInImport is what the
// progress window shows meanwhile and what its stop button does.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "site/listing_page_reader.h"
#include "tools/auction_filter.h"

namespace sorvikan::core {
class AucItem;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::tools {

class TakeInImport {
public:
    // Adds the entries' auctions (those already in the list are neither fetched again nor
    // filtered). takeInFilter, when given, becomes the document's filter for this import; an
    // empty list imports nothing and drops any filter.
    TakeInImport(core::CVeltoDoc& doc, const std::vector<site::SearchResultEntry>& entries,
                 std::unique_ptr<AuctionFilter> takeInFilter, const void* sender = nullptr);
    // Drops the take-in filter.
    ~TakeInImport();
    TakeInImport(const TakeInImport&) = delete;
    TakeInImport& operator=(const TakeInImport&) = delete;

    // The auctions the import created, in the entries' order (some may be gone since).
    const std::vector<std::string>& createdIds() const { return m_created; }

    // Whether there is anything to wait for: a filter and auctions pending at the start.
    bool filtering() const { return m_total > 0; }
    int total() const { return m_total; }
    int processed() const;
    int accepted() const;
    bool done() const { return processed() >= m_total; }
    // "新たに取得したオークション数：%d\n\n処理中：%d/%d"
    std::string progressText() const;

    // The progress window's check box: the list follows each accepted auction.
    void setShowWhileFiltering(bool on);
    // After each information job's end has been handled: true once for every auction the
    // filter accepted while the list follows them (the front end then selects and shows it).
    bool takeAcceptedToShow();

    // "残りは取り込まずに中断": the auctions still waiting for their verdict are removed from
    // the document. Returns how many.
    std::size_t stopRemaining(const void* sender = nullptr);

private:
    AuctionFilter* filter() const;

    core::CVeltoDoc& m_doc;
    std::vector<std::string> m_created;
    int m_total = 0;
    int m_acceptedSeen = 0;
};

}  // namespace sorvikan::tools
