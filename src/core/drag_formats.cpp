/*
 * Builds and reads the blocks that dragged data carries. The source marker is a flat run of
 * little-endian 32-bit words. The auction and seller blocks go through an ArchiveWriter or
 * ArchiveReader: a zero-padded magic, a schema number, then list-file records. Each reader gives
 * nothing when the magic, the schema or the reader's state fails. chooseDropEffect turns the flags
 * a target gathers into None, Copy or Move.
 */
#include "core/drag_formats.h"

#include <algorithm>
#include <cstring>

#include "core/archive_reader.h"
#include "core/archive_writer.h"
#include "core/cp932.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"

namespace sorvikan::core {
namespace {

using namespace drag_format;

using list_file::kMinAuctionRecord;
using list_file::kMinPersonRecord;
// Far more windows than any source has; a larger count is a damaged block.
constexpr std::uint32_t kMaxMarkerWindows = 1024;

// A magic shorter than size is padded with zero bytes to exactly size bytes; resize would also cut
// one longer than size.
void writeMagic(ArchiveWriter& out, std::string_view magic, std::size_t size) {
    std::string padded(magic);
    padded.resize(size, '\0');
    out.bytes(padded);
}

// Compared as a zero-terminated text, as the list file's magic is.
bool readMagic(ArchiveReader& in, std::string_view magic, std::size_t size) {
    const std::string read = in.paddedBytes(size);
    if (!in.ok()) return false;
    // strlen stops at the first zero byte, so the padding is ignored; min covers a block that
    // holds no zero at all.
    const std::string_view text(read.data(), std::min(read.size(), std::strlen(read.c_str())));
    return text == magic;
}

// Little-endian: 0x01020304 appends the bytes 04 03 02 01.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads four bytes at `at` with no bounds check; decodeDragSource checks the length before each
// call.
std::uint32_t getU32(std::string_view data, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    return v;
}

}  // namespace

// The layout is process id, collection, window count, then the windows, which is 12 + 4n bytes;
// two windows make 20 bytes.
std::string encodeDragSource(const DragSourceMarker& marker) {
    std::string out;
    putU32(out, marker.processId);
    putU32(out, marker.collection);
    putU32(out, static_cast<std::uint32_t>(marker.windows.size()));
    for (std::uint32_t window : marker.windows) putU32(out, window);
    return out;
}

std::optional<DragSourceMarker> decodeDragSource(std::string_view data) {
    if (data.size() < 12) return std::nullopt;
    DragSourceMarker marker;
    marker.processId = getU32(data, 0);
    marker.collection = getU32(data, 4);
    const std::uint32_t n = getU32(data, 8);
    // A block may be longer than what it holds (memory blocks are rounded up); never shorter.
    if (n > kMaxMarkerWindows || n > (data.size() - 12) / 4) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i)
        marker.windows.push_back(getU32(data, 12 + 4 * std::size_t{i}));
    return marker;
}

// The pointers borrow from items and stay valid only while this object keeps them.
std::vector<const AucItem*> DraggedAuctions::view() const {
    std::vector<const AucItem*> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.get());
    return out;
}

std::string writeAuctionsData(const std::vector<const AucItem*>& items,
                              std::string_view sourceGroup) {
    // Null entries and markers are dropped first, so the count written matches the records that
    // follow.
    std::vector<const AucItem*> auctions;
    for (const AucItem* item : items) {
        if (item && !item->isMarker()) auctions.push_back(item);
    }
    std::string data;
    ArchiveWriter out(data);
    writeMagic(out, kAuctionsMagic, kAuctionsMagicSize);
    out.u32(kAuctionsSchema);
    out.str(sourceGroup);
    out.u32(static_cast<std::uint32_t>(auctions.size()));
    for (const AucItem* item : auctions) writeAuctionRecord(out, *item);
    return data;
}

std::optional<DraggedAuctions> readAuctionsData(std::string_view data) {
    ArchiveReader in(data);
    if (!readMagic(in, kAuctionsMagic, kAuctionsMagicSize)) return std::nullopt;
    // The schema value and the reader's state must both pass.
    if (in.u32() != kAuctionsSchema || !in.ok()) return std::nullopt;
    DraggedAuctions result;
    result.sourceGroup = in.str();
    const std::uint32_t n = in.count(kMinAuctionRecord);
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
        // Outside any document: the references keep their keys and resolve nowhere.
        auto item = std::make_unique<AucItem>(AucItemCreation{}, nullptr, nullptr);
        readAuctionRecord(in, *item);
        if (!in.ok()) break;
        // An insertion sort in cp932::compare order by AuctionId. For the IDs B, A, B the result
        // is A, B.
        const auto at =
            std::lower_bound(result.items.begin(), result.items.end(), item->AuctionId,
                             [](const std::unique_ptr<AucItem>& held, const std::string& id) {
                                 return cp932::compare(held->AuctionId, id) < 0;
                             });
        // On a duplicate ID the first record read is kept and later ones are dropped.
        if (at != result.items.end() && (*at)->AuctionId == item->AuctionId) continue;
        result.items.insert(at, std::move(item));
    }
    // A failure partway through discards every item read so far.
    if (!in.ok()) return std::nullopt;
    return result;
}

std::string writeSellersData(const std::vector<const Person*>& persons) {
    std::vector<const Person*> present;
    for (const Person* person : persons) {
        if (person) present.push_back(person);
    }
    std::string data;
    ArchiveWriter out(data);
    writeMagic(out, kSellersMagic, kSellersMagicSize);
    out.u32(kSellersSchema);
    out.u32(static_cast<std::uint32_t>(present.size()));
    for (const Person* person : present) writePersonRecord(out, *person);
    return data;
}

std::optional<std::vector<std::unique_ptr<Person>>> readSellersData(std::string_view data) {
    ArchiveReader in(data);
    if (!readMagic(in, kSellersMagic, kSellersMagicSize)) return std::nullopt;
    if (in.u32() != kSellersSchema || !in.ok()) return std::nullopt;
    const std::uint32_t n = in.count(kMinPersonRecord);
    std::vector<std::unique_ptr<Person>> persons;
    // A record for which readPersonRecord gives nothing is skipped and the loop goes on, as long
    // as the reader is still ok.
    for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
        if (auto person = readPersonRecord(in)) persons.push_back(std::move(person));
    }
    if (!in.ok()) return std::nullopt;
    return persons;
}

// Checks run in a fixed order and the first match wins. A blocked target always gets None, and a
// foreign format always gets Copy. Inside the same collection it is Move only where the target
// regroups, else None. Otherwise Shift picks Move over Copy: own format, another collection and no
// Shift give Copy.
DropEffect chooseDropEffect(const DropSituation& s) {
    if (s.targetBlocked) return DropEffect::None;
    if (!s.ownFormat) return DropEffect::Copy;
    if (s.sameCollection) return s.targetMovesWithin ? DropEffect::Move : DropEffect::None;
    return s.shiftHeld ? DropEffect::Move : DropEffect::Copy;
}

}  // namespace sorvikan::core
