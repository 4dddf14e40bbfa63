#include "core/auc_item.h"

#include "core/cp932_literal.h"
#include "core/group.h"
#include "core/person.h"
#include "core/text_table.h"

namespace sorvikan::core {

using namespace literals;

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
    if (AuctionId == kHeadMarkerId) {
        MarkerKind = 1;
        AuctionId.clear();
    } else if (AuctionId == kTailMarkerId) {
        MarkerKind = 2;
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
    ThumbnailData = other.ThumbnailData;
    MarkerKind = other.MarkerKind;
    SellerId.setKey(other.SellerId.key());
    GroupName.setKey(other.GroupName.key());
}

void AucItem::setReservation(std::int32_t seconds, std::int32_t amount) {
    BidValue = 0;
    BidTime = seconds;
    BidPrice = amount;
}

bool AucItem::cancelReservation() {
    if (BidTime <= 0 && BidPrice <= 0) return false;
    BidValue = 0;
    BidTime = 0;
    BidPrice = 0;
    return true;
}

void AucItem::setBidError(std::string_view reason) {
    BidValue = 3;
    BidMsg = textf(10006, std::string(reason).c_str());
}

void AucItem::applyLearnedPageAddress(std::int32_t serverNumber, std::string_view pageUrlPrefix) {
    if (serverNumber != 0) ServerNumber = serverNumber;
    if (!pageUrlPrefix.empty()) PageUrl.assign(pageUrlPrefix);
}

void AucItem::applyThumbnailOutcome(const ThumbnailOutcome& outcome) {
    ThumbnailValue = 2;
    ThumbnailMsg.clear();
    if (outcome.cancelled) return;
    if (outcome.failed) {
        ThumbnailValue = 3;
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
    if (AucItemValue == 1) return std::string(text(10045));
    if (AucItemValue == 2 || AucItemValue == 3) status = AucItemMsg;
    if (ThumbnailValue == 1)
        status = text(10046);
    else if (ThumbnailValue == 3)
        status = ThumbnailMsg;
    return status;
}

std::string AucItem::BidStatusText() const {
    switch (BidValue) {
        case 0:
            if (BidPrice == 0 || BidPrice < CurrentPrice) return {};
            if (BidTime <= 60) return textf(10049, static_cast<int>(BidTime));
            return textf(10048, static_cast<int>(BidTime / 60), static_cast<int>(BidTime % 60));
        case 1:
            return std::string(text(10047));
        case 2:
            return std::string(text(10044));
        case 3:
            return BidMsg;
        case 4:
            return std::string(text(10043));
        default:
            return {};
    }
}

std::string AucItem::paymentText(std::uint32_t methods, bool bracketed) {
    std::string list;
    for (std::size_t bit = 0; bit < 5; ++bit) {
        if (!(methods & (1u << bit))) continue;
        if (!list.empty()) list += ',';
        list += textPiece(10042, bit);
    }
    if (bracketed && !list.empty()) return "(" + list + ")";
    return list;
}

bool AucItem::assignGroup(Group* group, std::string_view requestedName) {
    if (!group) return false;
    if (Excluded && requestedName != Group::kExclusionName) return false;
    GroupName.setKey(group->GroupName());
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
    PageHtml = excludedPage();
}

Person* AucItem::seller() const {
    return dynamic_cast<Person*>(SellerId.target());
}

Group* AucItem::group() const {
    return dynamic_cast<Group*>(GroupName.target());
}

bool AucItem::hasBadSeller() const {
    if (SellerRating == kNewSellerRating) return false;
    Person* person = seller();
    if (!person) return false;
    return person->badShare() > 99;
}

}  // namespace sorvikan::core
