/*
 * Reads the auction list format back into a document, whatever schema wrote it. Each record opens
 * with its own schema number, and a field added by a later schema is read only when that number
 * reaches it, so the read order must stay in step with the writer. Read failures collect in the
 * ArchiveReader; the readers keep going but test in.ok() before storing anything. readDocument
 * clears the document, reads the magic, schema, account and auction records, then the sections the
 * document schema has, and restores the account only after a full read.
 */
#include "core/list_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/auc_item.h"
#include "core/group_list.h"
#include "core/label_table.h"
#include "core/person_list.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"

namespace sorvikan::core {
namespace {

using namespace list_file;

// The fewest bytes the file's other records can take (see kMinAuctionRecord).
constexpr std::size_t kMinLabel = 9;
// A U32 schema (4 bytes) plus a string of at least kMinString byte: 4 + 1 = 5. kMinLabel is
// likewise two I32 and a string: 4 + 4 + 1 = 9.
constexpr std::size_t kMinGroupRecord = 5;
constexpr std::size_t kMinString = 1;

// Records a BadSchema failure naming the record, e.g. "group schema 400". Callers test in.ok()
// first, so a number read from an already failed stream is not reported as a schema.
void badSchema(ArchiveReader& in, const char* record, std::uint32_t schema) {
    in.fail(ArchiveError::BadSchema, std::string(record) + " schema " + std::to_string(schema));
}

// A group record; nullptr when it could not be read.
std::unique_ptr<Group> readGroupRecord(ArchiveReader& in) {
    std::uint32_t schema = in.u32();
    std::string name = in.str();
    std::int32_t maxWins = schema >= 200 ? in.i32() : 0;
    std::int16_t countLeading = schema >= 300 ? in.i16() : std::int16_t{0};
    // A newer schema fails only after the known fields are read. Any failure returns nullptr, so
    // no half-read group reaches the list.
    if (in.ok() && schema > kGroupSchema) badSchema(in, "group", schema);
    if (!in.ok()) return nullptr;
    return std::make_unique<Group>(std::move(name), maxWins, countLeading);
}

// Persons without list schema and selection, as documents before schema 400 stored sellers.
void readPersons(ArchiveReader& in, PersonList& list) {
    std::uint32_t n = in.count(kMinPersonRecord);
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
        if (auto person = readPersonRecord(in)) list.insert(std::move(person));
    }
}

// A flag and, when set, a text that documents of schema 400 to 699 carry and nothing uses.
void skipFlaggedString(ArchiveReader& in) {
    if (in.u32() != 0) in.str();
}

}  // namespace

void readAuctionRecord(ArchiveReader& in, AucItem& item) {
    // The targets keep their referrers in AuctionId order; rejoin once the ID is known.
    item.SellerId.detach();
    item.GroupName.detach();
    // Fields added by later schemas sit between older ones (those of 700 after NoExtension, those
    // of 500 after Category2), so the tests are interleaved with the unconditional reads. A field
    // the record's schema lacks keeps the value the item already had.
    std::uint32_t v = in.u32();
    item.AuctionId = in.str();
    std::string sellerId = in.str();
    item.SellerRating = in.i32();
    item.Title = in.str();
    item.CurrentPrice = in.i32();
    item.BidCount = in.i32();
    item.HighestBidder = in.str();
    item.EndTime = in.date();
    item.NoExtension = in.i16();
    if (v >= 700) {
        item.IsStore = in.i16();
        item.Description = in.str();
    }
    item.Category1 = in.str();
    item.Category2 = in.str();
    if (v >= 500) {
        item.StartPrice = in.i32();
        item.BuyNowPrice = in.i32();
        item.HasReserve = in.i16();
        item.Quantity = in.i32();
        item.Region = in.str();
    }
    if (v >= 600) item.Ended = in.i16();
    if (v >= 900) item.PaymentMethods = in.u32();
    if (v >= 1000) {
        item.ServerNumber = in.i32();
        item.PageUrl = in.str();
    }
    item.BidTime = in.i32();
    item.BidPrice = in.i32();
    item.BidValue = static_cast<BidStatus>(in.i32());
    item.BidMsg = in.str();
    item.PageHtml = in.str();
    // Cleared first so that an item which already held a picture does not keep it when the record
    // has none.
    item.ThumbnailData.reset();
    // From schema 200 a flag tells whether a U32 size and that many picture bytes follow; the
    // picture is stored only when all of it was read.
    if (v >= 200 && in.flag()) {
        std::uint32_t size = in.u32();
        std::string picture = in.bytes(size);
        if (in.ok()) item.ThumbnailData = std::move(picture);
    }
    if (v >= 300) {
        item.Label = in.i32();
        item.Importance = in.i32();
        item.Comment = in.str();
        item.CommentBreak = in.flag() ? 1 : 0;
    }
    if (v >= 800) item.Excluded = in.i16();
    std::string groupName = v >= 400 ? in.str() : std::string();
    if (in.ok() && v > kAuctionSchema) badSchema(in, "auction", v);
    item.SellerId.setKey(sellerId);
    item.GroupName.setKey(groupName);
}

std::unique_ptr<Person> readPersonRecord(ArchiveReader& in) {
    // IsStore comes from 300 and AccountState from 400; PersonComment comes from 200 but is stored
    // last, after the other two.
    std::uint32_t v = in.u32();
    if (in.ok() && v > kPersonSchema) badSchema(in, "person", v);
    auto person = std::make_unique<Person>(in.str());
    person->TotalRatings = in.i32();
    person->GoodRatings = in.i32();
    person->BadRatings = in.i32();
    if (v >= 300) person->IsStore = in.i16();
    if (v >= 400) person->AccountState = static_cast<SellerAccount>(in.i16());
    if (v >= 200) person->PersonComment = in.str();
    if (!in.ok()) return nullptr;
    return person;
}

void readPersonList(ArchiveReader& in, PersonList& list) {
    std::uint32_t v = in.u32();
    if (in.ok() && v > kPersonListSchema) return badSchema(in, "person list", v);
    readPersons(in, list);
    // From schema 200 the selection follows as a count of seller IDs; it is rebuilt only when
    // every ID was read.
    if (v >= 200) {
        std::uint32_t n = in.count(kMinString);
        std::vector<std::string> ids;
        for (std::uint32_t i = 0; i < n && in.ok(); ++i) ids.push_back(in.str());
        if (in.ok()) list.rebuildSelection(ids);
    }
}

void readLabelTable(ArchiveReader& in, LabelTable& labels) {
    in.u32();  // the table's schema: every value reads the same
    std::uint32_t n = in.count(kMinLabel);
    // The old labels are cleared only once the count was read, so a stream that failed before it
    // leaves the table as it was; each label is appended only when fully read.
    if (!in.ok()) return;
    labels.clear();
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
        LabelDef label;
        label.Number = in.i32();
        label.Colour = in.i32();
        label.Name = in.str();
        if (in.ok()) labels.append(std::move(label));
    }
}

void readGroupList(ArchiveReader& in, GroupList& groups) {
    std::uint32_t v = in.u32();
    if (in.ok() && v > kGroupListSchema) return badSchema(in, "group list", v);
    std::uint32_t n = in.count(kMinGroupRecord);
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
        if (auto group = readGroupRecord(in)) groups.merge(std::move(group));
    }
    groups.ensureExclusionGroup();
    // Strictly above 200: a schema 200 list carries no current group. A nonzero U32 is followed by
    // the group name, zero clears the current group, and nothing changes unless the read
    // succeeded.
    if (v > 200) {
        bool present = in.u32() != 0;
        std::string name = present ? in.str() : std::string();
        if (in.ok()) {
            if (present)
                groups.setCurrent(std::string_view(name));
            else
                groups.setCurrent(std::nullopt);
        }
    }
}

namespace {

ListFileResult readDocument(CVeltoDoc& doc, ArchiveReader& in, SecretProtector* protector) {
    doc.deleteContents();

    // strcmp stops at the first NUL, so the padding after the magic text is not compared.
    std::string magic = in.paddedBytes(kMagicSize);
    if (in.ok() && std::strcmp(magic.c_str(), std::string(kMagic).c_str()) != 0)
        in.fail(ArchiveError::BadFormat, "not an auction list file");
    std::uint32_t schema = in.u32();
    if (in.ok() && schema > kDocumentSchema) badSchema(in, "document", schema);
    // The account changes only with a file that reads to the end.
    std::string userId = in.str();
    std::string storedPassword = in.str();

    // Each auction is made by the document and inserted only when read without failure; the loop
    // ends at the first failure.
    std::uint32_t auctions = in.count(kMinAuctionRecord);
    for (std::uint32_t i = 0; i < auctions && in.ok(); ++i) {
        std::unique_ptr<AucItem> item = doc.createAuction();
        readAuctionRecord(in, *item);
        if (in.ok()) doc.insertAuction(std::move(item));
    }
    // Seller section by document schema: from 400 a full person list, from 200 to 399 bare person
    // records, below 200 none.
    if (schema >= 400)
        readPersonList(in, doc.sellers());
    else if (schema >= 200)
        readPersons(in, doc.sellers());
    if (schema >= 300) readLabelTable(in, doc.labels());
    if (schema >= 400) readGroupList(in, doc.groups());
    if (schema >= 600) {
        readPersonList(in, doc.favourites());
        readPersonList(in, doc.blacklist());
    }
    // The two discarded strings come in this order: the one present from 400, then the one from
    // 500; neither is present from 700 on.
    if (schema >= 400 && schema < 700) skipFlaggedString(in);
    if (schema >= 500 && schema < 700) skipFlaggedString(in);

    // Any failure leaves the document cleared and unmodified. A ReadError is reported as an open
    // failure and every other error as an unexpected format.
    if (!in.ok()) {
        doc.deleteContents();
        doc.setModified(false);
        TextId textId =
            in.error() == ArchiveError::ReadError ? kOpenFailedText : kUnexpectedFormatText;
        return ListFileResult::failure(textId, in.detail());
    }
    // Also runs for documents before schema 400, which have no group list to create it.
    doc.groups().ensureExclusionGroup();
    std::optional<std::string> password =
        protector ? protector->unprotect(storedPassword) : std::nullopt;
    // The password counts as unreadable only when a protector exists, cannot open the text, and
    // the text has the protected form. E.g. with no protector the stored text becomes the password
    // and no mark is set.
    const bool unreadable = !password && protector && protector->isProtectedForm(storedPassword);
    doc.restoreAccount(std::move(userId),
                       password ? std::move(*password) : std::move(storedPassword));
    if (unreadable) doc.markPasswordUnreadable();
    doc.afterRead();
    doc.setModified(false);
    ListFileResult result = ListFileResult::success();
    result.schema = schema;
    return result;
}

}  // namespace

ListFileResult readListFile(CVeltoDoc& doc, std::string_view data, SecretProtector* protector) {
    ArchiveReader in(data);
    return readDocument(doc, in, protector);
}

ListFileResult loadListFile(CVeltoDoc& doc, const std::filesystem::path& path,
                            SecretProtector* protector) {
    // Non-blocking so that a named pipe given as the file cannot stall the open; only regular
    // files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    std::string error;
    if (fd < 0)
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
    else if (::fstat(fd, &st) != 0)
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = path.string() + " is not a file";
    if (!error.empty()) {
        if (fd >= 0) ::close(fd);
        doc.deleteContents();
        doc.setModified(false);
        return ListFileResult::failure(kOpenFailedText, error);
    }
    // The reader reads from the descriptor up to the size fstat gave; the descriptor is closed
    // only after readDocument returns.
    ArchiveReader in(fd, static_cast<std::uint64_t>(st.st_size));
    ListFileResult result = readDocument(doc, in, protector);
    ::close(fd);
    return result;
}

}  // namespace sorvikan::core
