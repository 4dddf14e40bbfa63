/*
 * Writes the list format the reader reads, always at the current schemas, so every schema-gated
 * field is present and in the reader's order. Failures collect in the ArchiveWriter and are
 * checked once after the whole document. saveListFile writes through an AtomicFile and commits it
 * only when writeListFile succeeded.
 */
#include "core/list_file_writer.h"

#include <limits>

#include "core/atomic_file.h"
#include "core/auc_item.h"
#include "core/group_list.h"
#include "core/label_table.h"
#include "core/person_list.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"

namespace sorvikan::core {
namespace {

using namespace list_file;

// Counts and sizes are U32 in the file; a larger one cannot be written truthfully.
void writeCount(ArchiveWriter& out, std::size_t n, const char* what) {
    // Fails rather than truncating: a size of 2^32 would otherwise be written as 0, and the reader
    // would misread everything after it.
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        out.fail(std::string(what) + " too large for the file: " + std::to_string(n));
        return;
    }
    out.u32(static_cast<std::uint32_t>(n));
}

void writeGroupRecord(ArchiveWriter& out, const Group& group) {
    out.u32(kGroupSchema);
    out.str(group.GroupName());
    out.i32(group.MaxWins);
    out.i16(group.CountLeadingAsWon);
}

}  // namespace

// The order must match readAuctionRecord at kAuctionSchema. E.g. IsStore and Description come
// right after NoExtension, where the reader expects the schema 700 fields.
void writeAuctionRecord(ArchiveWriter& out, const AucItem& item) {
    out.u32(kAuctionSchema);
    out.str(item.AuctionId);
    out.str(item.SellerId.key());
    out.i32(item.SellerRating);
    out.str(item.Title);
    out.i32(item.CurrentPrice);
    out.i32(item.BidCount);
    out.str(item.HighestBidder);
    out.date(item.EndTime);
    out.i16(item.NoExtension);
    out.i16(item.IsStore);
    out.str(item.Description);
    out.str(item.Category1);
    out.str(item.Category2);
    out.i32(item.StartPrice);
    out.i32(item.BuyNowPrice);
    out.i16(item.HasReserve);
    out.i32(item.Quantity);
    out.str(item.Region);
    out.i16(item.Ended);
    out.u32(item.PaymentMethods);
    out.i32(item.ServerNumber);
    out.str(item.PageUrl);
    out.i32(item.BidTime);
    out.i32(item.BidPrice);
    out.i32(static_cast<std::int32_t>(item.BidValue));
    out.str(item.BidMsg);
    out.str(item.PageHtml);
    // A flag, then the picture's U32 size and its bytes, only when a picture exists.
    out.flag(item.hasThumbnail());
    if (item.hasThumbnail()) {
        writeCount(out, item.ThumbnailData->size(), "picture");
        out.bytes(*item.ThumbnailData);
    }
    out.i32(item.Label);
    out.i32(item.Importance);
    out.str(item.Comment);
    // Stored as a flag, so any nonzero CommentBreak reads back as 1.
    out.flag(item.CommentBreak != 0);
    out.i16(item.Excluded);
    out.str(item.GroupName.key());
}

void writePersonRecord(ArchiveWriter& out, const Person& person) {
    out.u32(kPersonSchema);
    out.str(person.SellerId());
    out.i32(person.TotalRatings);
    out.i32(person.GoodRatings);
    out.i32(person.BadRatings);
    out.i16(person.IsStore);
    out.i16(static_cast<std::int16_t>(person.AccountState));
    out.str(person.PersonComment);
}

// Persons first, then the selection as seller IDs, from which the reader rebuilds it.
void writePersonList(ArchiveWriter& out, const PersonList& list) {
    out.u32(kPersonListSchema);
    writeCount(out, list.size(), "person count");
    for (const Person* person : list) writePersonRecord(out, *person);
    writeCount(out, list.selection().size(), "selection count");
    for (const Person* person : list.selection()) out.str(person->SellerId());
}

void writeLabelTable(ArchiveWriter& out, const LabelTable& labels) {
    out.u32(kLabelTableSchema);
    writeCount(out, labels.size(), "label count");
    for (const LabelDef& label : labels) {
        out.i32(label.Number);
        out.i32(label.Colour);
        out.str(label.Name);
    }
}

void writeGroupList(ArchiveWriter& out, const GroupList& groups) {
    out.u32(kGroupListSchema);
    writeCount(out, groups.size(), "group count");
    for (const Group* group : groups) writeGroupRecord(out, *group);
    const Group* current = groups.current();
    // A U32 of 1 or 0, then the name only for 1; the reader reads this part only for list schemas
    // above 200.
    out.u32(current ? 1 : 0);
    if (current) out.str(current->GroupName());
}

ListFileResult writeListFile(const CVeltoDoc& doc, ArchiveWriter& out, SecretProtector& protector) {
    // A password protected with another machine's key loads as its stored text; wrapping it
    // again would lose it for the machine that can open it, so it is written back as it came.
    bool foreign =
        protector.isProtectedForm(doc.password()) && !protector.unprotect(doc.password());
    std::optional<std::string> password =
        foreign ? std::optional<std::string>(doc.password()) : protector.protect(doc.password());
    // Nothing is written when the password cannot be protected.
    if (!password) return ListFileResult::failure(kSaveFailedText, "cannot protect the password");
    // The magic with its terminating NUL, which ends the reader's strcmp comparison.
    out.bytes(std::string(kMagic) + '\0');
    out.u32(kDocumentSchema);
    out.str(doc.userId());
    out.str(*password);
    writeCount(out, doc.auctions().size(), "auction count");
    for (const AucItem* item : doc.auctions()) {
        writeAuctionRecord(out, *item);
        // Stops after the first failed auction; the failure is reported once the remaining
        // sections have also been passed to the writer.
        if (!out.ok()) break;
    }
    writePersonList(out, doc.sellers());
    writeLabelTable(out, doc.labels());
    writeGroupList(out, doc.groups());
    writePersonList(out, doc.favourites());
    writePersonList(out, doc.blacklist());
    if (!out.ok()) return ListFileResult::failure(kSaveFailedText, out.detail());
    return ListFileResult::success();
}

ListFileResult saveListFile(CVeltoDoc& doc, const std::filesystem::path& path,
                            SecretProtector& protector) {
    AtomicFile file(path);
    if (!file.open()) return ListFileResult::failure(kSaveFailedText, file.error());
    ArchiveWriter out(file);
    ListFileResult result = writeListFile(doc, out, protector);
    if (!result) return result;  // the temporary file goes with `file`
    if (!file.commit()) return ListFileResult::failure(kSaveFailedText, file.error());
    // Cleared only after the commit, so a failed save leaves the document marked as modified.
    doc.setModified(false);
    return result;
}

}  // namespace sorvikan::core
