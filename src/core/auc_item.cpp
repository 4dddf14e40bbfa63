/*
 * Gives AucItem its behaviour: building it from an AucItemCreation, copying between items,
 * reservations and bid state, thumbnail outcomes, display texts and group membership. SellerId and
 * GroupName are EntryRef keys into the collections passed in. copyFrom detaches them before
 * changing AuctionId and sets both keys last. Marker rows are recognised by their reserved IDs at
 * construction and keep an empty AuctionId. Display texts come from text(), textf() and
 * textPiece() with TextId values.
 */
#include "core/auc_item.h"

#include "core/cp932_literal.h"
#include "core/group.h"
#include "core/person.h"
#include "core/text_table.h"

namespace sorvikan::core {

using namespace literals;

// Only the prefix is built here; the auction ID is not appended.
std::string itemPageUrlPrefix(std::string_view itemPageHost) {
    std::string prefix = "http://";
    prefix += itemPageHost;
    prefix += "/jp/auction/";
    return prefix;
}

AucItem::AucItem(const AucItemCreation& creation, EntryCollection* sellers, EntryCollection* groups,
                 std::string pageUrlPrefix)
    : AuctionId(creation.AuctionId),
      ServerNumber(creation.ServerNumber),
      PageUrl(std::move(pageUrlPrefix)),
      Title(creation.Title),
      SellerId(*this, sellers),
      GroupName(*this, groups) {
    // A reserved marker ID becomes MarkerKind and is cleared. The seller key is set afterwards,
    // once the ID is final.
    if (AuctionId == kHeadMarkerId) {
        MarkerKind = ItemMarker::Head;
        AuctionId.clear();
    } else if (AuctionId == kTailMarkerId) {
        MarkerKind = ItemMarker::Tail;
        AuctionId.clear();
    }
    SellerId.setKey(creation.SellerId);
}

AucItem::~AucItem() = default;

void AucItem::copyFrom(const AucItem& other) {
    if (&other == this) return;
    // Targets file their referrers under the AuctionId: leave them before the ID changes.
    if (AuctionId != other.AuctionId) {
        SellerId.detach();
        GroupName.detach();
        AuctionId = other.AuctionId;
    }
    ServerNumber = other.ServerNumber;
    PageUrl = other.PageUrl;
    SellerRating = other.SellerRating;
    IsStore = other.IsStore;
    Title = other.Title;
    StartPrice = other.StartPrice;
    CurrentPrice = other.CurrentPrice;
    BuyNowPrice = other.BuyNowPrice;
    HasReserve = other.HasReserve;
    Quantity = other.Quantity;
    BidCount = other.BidCount;
    HighestBidder = other.HighestBidder;
    Ended = other.Ended;
    EndTime = other.EndTime;
    Region = other.Region;
    NoExtension = other.NoExtension;
    PaymentMethods = other.PaymentMethods;
    Description = other.Description;
    Category1 = other.Category1;
    Category2 = other.Category2;
    Label = other.Label;
    Importance = other.Importance;
    Comment = other.Comment;
    CommentBreak = other.CommentBreak;
    Excluded = other.Excluded;
    BidTime = other.BidTime;
    BidPrice = other.BidPrice;
    BidValue = other.BidValue;
    BidMsg = other.BidMsg;
    PageHtml = other.PageHtml;
    // Assigning the optional copies the bytes, so the two items share no picture.
    ThumbnailData = other.ThumbnailData;
    MarkerKind = other.MarkerKind;
    SellerId.setKey(other.SellerId.key());
    GroupName.setKey(other.GroupName.key());
}

void AucItem::setReservation(std::int32_t seconds, std::int32_t amount) {
    // A new reservation resets any earlier bid outcome to None, so BidStatusText shows the
    // reservation again.
    BidValue = BidStatus::None;
    BidTime = seconds;
    BidPrice = amount;
}

bool AucItem::cancelReservation() {
    // Both values zero or less means nothing to cancel; time 0 with price 500 still cancels.
    if (BidTime <= 0 && BidPrice <= 0) return false;
    BidValue = BidStatus::None;
    BidTime = 0;
    BidPrice = 0;
    return true;
}

void AucItem::setBidError(std::string_view reason) {
    BidValue = BidStatus::Failed;
    // The reason is copied into a std::string so c_str() gives a zero-terminated argument, which a
    // string_view does not guarantee.
    BidMsg = textf(TextId::BidLoginFailed, std::string(reason).c_str());
}

void AucItem::applyLearnedPageAddress(std::int32_t serverNumber, std::string_view pageUrlPrefix) {
    // Zero and empty mean nothing was learned, so the present values are kept.
    if (serverNumber != 0) ServerNumber = serverNumber;
    if (!pageUrlPrefix.empty()) PageUrl.assign(pageUrlPrefix);
}

void AucItem::applyThumbnailOutcome(const ThumbnailOutcome& outcome) {
    // The status becomes Done before the checks, so a cancelled job ends Done with no message and
    // changes nothing else.
    ThumbnailValue = JobStatus::Done;
    ThumbnailMsg.clear();
    if (outcome.cancelled) return;
    if (outcome.failed) {
        ThumbnailValue = JobStatus::Failed;
        ThumbnailMsg = outcome.error;
        return;
    }
    if (outcome.picture) ThumbnailData = outcome.picture;
    applyLearnedPageAddress(outcome.serverNumber, outcome.pageUrlPrefix);
}

std::string AucItem::sellerText() const {
    return IsStore ? "[S]" + SellerId.key() : SellerId.key();
}

std::string AucItem::informationStatusText() const {
    std::string status;
    // A running data fetch hides everything else. Otherwise a running or failed thumbnail job
    // replaces the data job's message.
    if (AucItemValue == JobStatus::Running) return std::string(text(TextId::FetchingData));
    if (AucItemValue == JobStatus::Done || AucItemValue == JobStatus::Failed) status = AucItemMsg;
    if (ThumbnailValue == JobStatus::Running)
        status = text(TextId::FetchingPicture);
    else if (ThumbnailValue == JobStatus::Failed)
        status = ThumbnailMsg;
    return status;
}

std::string AucItem::BidStatusText() const {
    switch (BidValue) {
        case BidStatus::None:
            // A reservation shows only when an amount is set and it is not below the current
            // price.
            if (BidPrice == 0 || BidPrice < CurrentPrice) return {};
            // Up to 60 seconds is shown in seconds, beyond that as minutes and seconds, e.g. 125
            // gives 2 and 5.
            if (BidTime <= 60) return textf(TextId::ReservedSeconds, static_cast<int>(BidTime));
            return textf(TextId::ReservedMinutes, static_cast<int>(BidTime / 60),
                         static_cast<int>(BidTime % 60));
        case BidStatus::Running:
            return std::string(text(TextId::BidRunning));
        case BidStatus::Placed:
            return std::string(text(TextId::BidPlaced));
        case BidStatus::Failed:
            return BidMsg;
        case BidStatus::WinLimitReached:
            return std::string(text(TextId::BidWinLimitReached));
        default:
            return {};
    }
}

std::string AucItem::paymentText(std::uint32_t methods, bool bracketed) {
    std::string list;
    // Only the lowest five bits have marks. Each set bit adds its PaymentMarks piece with commas
    // between, e.g. methods 5 gives pieces 0 and 2.
    for (std::size_t bit = 0; bit < 5; ++bit) {
        if (!(methods & (1u << bit))) continue;
        if (!list.empty()) list += ',';
        list += textPiece(TextId::PaymentMarks, bit);
    }
    if (bracketed && !list.empty()) return "(" + list + ")";
    return list;
}

bool AucItem::assignGroup(Group* group, std::string_view requestedName) {
    if (!group) return false;
    // An excluded item accepts only the request naming the exclusion group.
    if (Excluded && requestedName != Group::kExclusionName) return false;
    GroupName.setKey(group->GroupName());
    // Excluded is taken from the target group: 1 for the exclusion group, 0 otherwise.
    Excluded = group->isExclusion() ? 1 : 0;
    if (Excluded) clearPageData();
    return true;
}

std::string_view AucItem::excludedPage() {
    static constexpr std::string_view page =
        "<HTML><HEAD>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
        "<meta name=\"content-language\" content=\"ja\">\n"
        "</HEAD><BODY><H1>除外対象</H1></BODY></HTML>\n"_sj;
    return page;
}

void AucItem::clearPageData() {
    ThumbnailData.reset();
    Description.clear();
    Label = 0;
    Importance = 0;
    BidTime = 0;
    BidPrice = 0;
    // PageHtml receives a copy of the fixed excluded page.
    PageHtml = excludedPage();
}

Person* AucItem::seller() const {
    // dynamic_cast yields nullptr for a null target or one that is not a Person.
    return dynamic_cast<Person*>(SellerId.target());
}

Group* AucItem::group() const {
    return dynamic_cast<Group*>(GroupName.target());
}

bool AucItem::hasBadSeller() const {
    // The new-seller rating is never treated as bad, whatever the Person's share.
    if (SellerRating == kNewSellerRating) return false;
    Person* person = seller();
    if (!person) return false;
    return person->badShare() > 99;
}

}  // namespace sorvikan::core
