/*
 * Turns a loaded list document into the JSON text that show prints. documentJson writes the
 * account fields, every auction through auctionFields, the three person lists through
 * personListJson, then the labels, the groups and the current group. ordered_json keeps keys in
 * the order they are set, so the output layout follows this code. Text fields are converted from
 * code page 932 to UTF-8 one by one. auctionJson gives other code the same per-auction object.
 */
#include "cli/show_command.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/list_file_access.h"
#include "core/cp932.h"
#include "core/md5.h"

namespace sorvikan::cli {
namespace {

using Json = nlohmann::ordered_json;
using core::cp932::toUtf8;

Json personListJson(const core::PersonList& list) {
    Json persons = Json::array();
    // Each person becomes one object; the AccountState enum is written as its integer value.
    for (const core::Person* p : list) {
        persons.push_back({{"SellerId", toUtf8(p->SellerId())},
                           {"TotalRatings", p->TotalRatings},
                           {"GoodRatings", p->GoodRatings},
                           {"BadRatings", p->BadRatings},
                           {"IsStore", p->IsStore},
                           {"AccountState", static_cast<int>(p->AccountState)},
                           {"PersonComment", toUtf8(p->PersonComment)}});
    }
    Json selection = Json::array();
    // The selection is written by seller ID, so it can be matched against the SellerId entries
    // above.
    for (const core::Person* p : list.selection()) selection.push_back(toUtf8(p->SellerId()));
    return {{"persons", std::move(persons)}, {"selection", std::move(selection)}};
}

// Every stored field of the auction in the file's terms; the page and the picture by size and
// digest, so the output stays readable and still shows when either changed.
Json auctionFields(const core::AucItem& a) {
    Json j;
    j["AuctionId"] = toUtf8(a.AuctionId);
    j["ServerNumber"] = a.ServerNumber;
    j["PageUrl"] = toUtf8(a.PageUrl);
    j["SellerRating"] = a.SellerRating;
    j["IsStore"] = a.IsStore;
    j["Title"] = toUtf8(a.Title);
    j["StartPrice"] = a.StartPrice;
    j["CurrentPrice"] = a.CurrentPrice;
    j["BuyNowPrice"] = a.BuyNowPrice;
    j["HasReserve"] = a.HasReserve;
    j["Quantity"] = a.Quantity;
    j["BidCount"] = a.BidCount;
    j["HighestBidder"] = toUtf8(a.HighestBidder);
    j["Ended"] = a.Ended;
    // EndTime is written as its status, as an integer, beside its raw value, so both parts can be
    // compared between files.
    j["EndTime"] = {{"status", static_cast<int>(a.EndTime.status())}, {"value", a.EndTime.value()}};
    j["Region"] = toUtf8(a.Region);
    j["NoExtension"] = a.NoExtension;
    j["PaymentMethods"] = a.PaymentMethods;
    j["Description"] = toUtf8(a.Description);
    j["Category1"] = toUtf8(a.Category1);
    j["Category2"] = toUtf8(a.Category2);
    j["Label"] = a.Label;
    j["Importance"] = a.Importance;
    j["Comment"] = toUtf8(a.Comment);
    j["CommentBreak"] = a.CommentBreak;
    j["Excluded"] = a.Excluded;
    j["BidTime"] = a.BidTime;
    j["BidPrice"] = a.BidPrice;
    j["BidValue"] = static_cast<int>(a.BidValue);
    j["BidMsg"] = toUtf8(a.BidMsg);
    j["PageHtmlBytes"] = a.PageHtml.size();
    j["PageHtmlMd5"] = core::md5Hex(a.PageHtml);
    // ThumbnailData is dereferenced only when hasThumbnail is true; without a picture the size is
    // 0 and the digest is an empty string.
    j["ThumbnailBytes"] = a.hasThumbnail() ? a.ThumbnailData->size() : 0;
    j["ThumbnailMd5"] = a.hasThumbnail() ? core::md5Hex(*a.ThumbnailData) : std::string();
    // The seller and group links are written by their key text.
    j["SellerId"] = toUtf8(a.SellerId.key());
    j["GroupName"] = toUtf8(a.GroupName.key());
    return j;
}

void runShow(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1)
        fail("show: wrong number of arguments (see sorvikan-cli --help)");
    core::CVeltoDoc doc;
    // loadList returns the file's schema number, which goes into the output unchanged.
    std::uint32_t schema = loadList(context, args.positional[0], doc);
    context.out << documentJson(doc, schema);
}

}  // namespace

std::string documentJson(const core::CVeltoDoc& doc, std::uint32_t schema) {
    Json j;
    j["schema"] = schema;
    j["UserId"] = toUtf8(doc.userId());
    // Only whether a password is stored is written, never the password itself.
    j["HasPassword"] = !doc.password().empty();
    Json auctions = Json::array();
    // Every item from auctions() is written, markers included, in document order.
    for (const core::AucItem* a : doc.auctions()) auctions.push_back(auctionFields(*a));
    j["auctions"] = std::move(auctions);
    j["sellers"] = personListJson(doc.sellers());
    j["favourites"] = personListJson(doc.favourites());
    j["blacklist"] = personListJson(doc.blacklist());
    Json labels = Json::array();
    for (const core::LabelDef& l : doc.labels())
        labels.push_back({{"number", l.Number}, {"colour", l.Colour}, {"name", toUtf8(l.Name)}});
    j["labels"] = std::move(labels);
    Json groups = Json::array();
    for (const core::Group* g : doc.groups()) {
        groups.push_back({{"GroupName", toUtf8(g->GroupName())},
                          {"MaxWins", g->MaxWins},
                          {"CountLeadingAsWon", g->CountLeadingAsWon}});
    }
    j["groups"] = std::move(groups);
    const core::Group* current = doc.currentGroup();
    // JSON null when the document has no current group.
    j["currentGroup"] = current ? Json(toUtf8(current->GroupName())) : Json(nullptr);
    // toUtf8 already replaced every byte that is no character; replace guards the rest.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

nlohmann::ordered_json auctionJson(const core::AucItem& auction) {
    return auctionFields(auction);
}

CommandSpec showCommand() {
    return {"show", {}, runShow};
}

}  // namespace sorvikan::cli
