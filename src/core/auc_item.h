#pragma once

// One auction of the user's list: what the site last said about it, what the user added, the
// state of the jobs that work on it, the stored page and the thumbnail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/entry_ref.h"
#include "core/job_status.h"
#include "core/ole_date.h"

namespace sorvikan::core {

class Group;
class Person;

// The site's item-page host comes with the site configuration; until a front end passes it in,
// auctions point at the bundled stand-in site.
inline constexpr std::string_view kDefaultItemPageHost = "page.auctions.sorvikan.test";
// "http://" + host + "/jp/auction/": the page address is this prefix followed by the ID.
std::string itemPageUrlPrefix(std::string_view itemPageHost);

// What an auction is created from.
struct AucItemCreation {
    AucItemCreation() = default;
    AucItemCreation(std::string auctionId, std::int32_t serverNumber = 0, std::string title = {},
                    std::string sellerId = {})
        : AuctionId(std::move(auctionId)),
          ServerNumber(serverNumber),
          Title(std::move(title)),
          SellerId(std::move(sellerId)) {}

    std::string AuctionId;
    std::int32_t ServerNumber = 0;
    std::string Title;
    std::string SellerId;
};

// Job outcome for the picture (the thumbnail job of a later layer fills it in).
struct ThumbnailOutcome {
    bool cancelled = false;
    bool failed = false;
    std::string error;
    std::optional<std::string> picture;  // encoded bytes; none keeps the present picture
    std::int32_t serverNumber = 0;       // learned page address, 0 = none
    std::string pageUrlPrefix;           // learned page address, empty = none
};

// The list view's own head and tail rows are items too; the document never holds them.
enum class ItemMarker : std::int32_t { None = 0, Head = 1, Tail = 2 };

class AucItem {
public:
    static constexpr std::string_view kHeadMarkerId = "__auction_id_head__";
    static constexpr std::string_view kTailMarkerId = "__auction_id_tail__";
    static constexpr std::int32_t kNewSellerRating = INT32_MIN;

    // The seller reference is set (and joins its Person) at once; the group reference starts
    // empty and unresolved until the document places the auction. Either collection may be
    // none (an auction outside any document).
    AucItem(const AucItemCreation& creation, EntryCollection* sellers, EntryCollection* groups,
            std::string pageUrlPrefix = itemPageUrlPrefix(kDefaultItemPageHost));
    virtual ~AucItem();
    // The references tie the item to its address; copy with copyFrom.
    AucItem(const AucItem&) = delete;
    AucItem& operator=(const AucItem&) = delete;

    // Every stored field, the picture as an independent copy and MarkerKind; the references by
    // key. Job statuses, PendingFilter and HitFlag stay as they are.
    void copyFrom(const AucItem& other);

    // Stored fields.
    std::string AuctionId;
    std::int32_t ServerNumber = 0;
    std::string PageUrl;
    std::int32_t SellerRating = 0;
    std::int16_t IsStore = 0;
    std::string Title;
    std::int32_t StartPrice = 0;
    std::int32_t CurrentPrice = 0;
    std::int32_t BuyNowPrice = 0;
    std::int16_t HasReserve = 0;
    std::int32_t Quantity = 0;
    std::int32_t BidCount = 0;
    std::string HighestBidder;
    std::int16_t Ended = 0;
    std::string Region;
    std::int16_t NoExtension = 0;
    std::uint32_t PaymentMethods = 0;
    std::string Description;
    std::string Category1;
    std::string Category2;
    std::int32_t Label = 0;
    std::int32_t Importance = 0;
    std::string Comment;
    std::uint8_t CommentBreak = 0;
    std::int16_t Excluded = 0;
    // The end time beside the reservation: the bid tick reads these three of every auction
    // every second, and one cache line is cheaper than two.
    OleDate EndTime{0.0};
    std::int32_t BidTime = 0;
    std::int32_t BidPrice = 0;
    BidStatus BidValue = BidStatus::None;
    std::string BidMsg;
    std::string PageHtml;
    std::optional<std::string> ThumbnailData;
    EntryRef SellerId;
    EntryRef GroupName;

    // Transient fields.
    JobStatus AucItemValue = JobStatus::None;
    std::string AucItemMsg;
    JobStatus ThumbnailValue = JobStatus::None;
    std::string ThumbnailMsg;
    ItemMarker MarkerKind = ItemMarker::None;
    std::uint8_t PendingFilter = 0;
    std::uint8_t HitFlag = 0;

    // A picture of zero bytes counts as none.
    bool hasThumbnail() const { return ThumbnailData && !ThumbnailData->empty(); }
    void setThumbnail(std::optional<std::string> picture) { ThumbnailData = std::move(picture); }
    void setComment(std::string comment) { Comment = std::move(comment); }
    void setCommentBreak(bool on) { CommentBreak = on ? 1 : 0; }
    void setLabel(std::int32_t label) { Label = label; }

    void setReservation(std::int32_t seconds, std::int32_t amount);
    // False, changing nothing, when there is neither a time nor an amount.
    bool cancelReservation();
    void markWinLimitReached() { BidValue = BidStatus::WinLimitReached; }
    // The login failed before the bid: a failed bid whose message wraps the reason.
    void setBidError(std::string_view reason);

    void applyLearnedPageAddress(std::int32_t serverNumber, std::string_view pageUrlPrefix);
    void applyThumbnailOutcome(const ThumbnailOutcome& outcome);

    // Display texts.
    std::string sellerText() const;
    std::string informationStatusText() const;
    std::string BidStatusText() const;
    std::string paymentText(bool bracketed = false) const {
        return paymentText(PaymentMethods, bracketed);
    }
    static std::string paymentText(std::uint32_t methods, bool bracketed);
    std::string_view hitText() const { return HitFlag ? "!" : ""; }

    // Puts the item in the group under its name. False with no group, and for an excluded item
    // unless the requested name is the exclusion group's (it stays where it is). Entering the
    // exclusion group clears the page data.
    bool assignGroup(Group* group, std::string_view requestedName);
    // Frees the picture, empties the description, zeroes label, importance and reservation and
    // replaces the page with a fixed "excluded" page.
    void clearPageData();
    static std::string_view excludedPage();

    // The seller's Person in the collection the seller reference resolves in; nullptr when none.
    Person* seller() const;
    Group* group() const;
    // True when the seller's known bad-rating share is above 0.99 %.
    bool hasBadSeller() const;

    bool isMarker() const { return MarkerKind != ItemMarker::None; }
    bool isHeadMarker() const { return MarkerKind == ItemMarker::Head; }
    bool isTailMarker() const { return MarkerKind == ItemMarker::Tail; }
};

inline std::string_view entryKey(const AucItem& item) {
    return item.AuctionId;
}

}  // namespace sorvikan::core
