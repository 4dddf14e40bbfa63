#pragma once

// The data that auctions and sellers carry while they are dragged: between the views of one
// window, between two running copies of the program and into a web browser. The auction and
// person records are those of the list file, behind a header of their own; a marker names the
// drag's source so that a target can refuse a drop onto where the drag began. A target never
// trusts the data: a wrong magic, another schema or a short record gives nothing at all.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/auc_item.h"
#include "core/person.h"

namespace sorvikan::core {

namespace drag_format {

// Names under which the data is offered (clipboard format or MIME type, by platform).
inline constexpr std::string_view kSourceMarkerName = "VeltoDragAndDropDragSource";
inline constexpr std::string_view kAuctionsName = "VeltoDragAndDropItemsInfo";
inline constexpr std::string_view kSellersName = "VeltoDragAndDropPersonsInfo";
inline constexpr std::string_view kAddressName = "UniformResourceLocator";

// 30 and 38 characters, each followed by a zero byte.
inline constexpr std::string_view kAuctionsMagic = "!Quorvanti!-Sorvi-kan-DragDrop";
inline constexpr std::size_t kAuctionsMagicSize = 31;
inline constexpr std::uint32_t kAuctionsSchema = 200;
inline constexpr std::string_view kSellersMagic = "!Quorvanti!-Sorvi-kan-DragDrop-Persons";
inline constexpr std::size_t kSellersMagicSize = 39;
inline constexpr std::uint32_t kSellersSchema = 100;

}  // namespace drag_format

// Where a drag began: the source program's process, an identifier of the collection dragged
// from (compared only within one process) and the windows of the source.
struct DragSourceMarker {
    std::uint32_t processId = 0;
    std::uint32_t collection = 0;
    std::vector<std::uint32_t> windows;

    bool operator==(const DragSourceMarker&) const = default;
};

std::string encodeDragSource(const DragSourceMarker& marker);
// Nothing when the block is shorter than its own count says.
std::optional<DragSourceMarker> decodeDragSource(std::string_view data);

// Auctions dragged from a list: each item stands alone (no seller or group collection behind
// its references), in AuctionId order, one per ID.
struct DraggedAuctions {
    // The group the source list was showing; empty when it showed all groups.
    std::string sourceGroup;
    std::vector<std::unique_ptr<AucItem>> items;

    std::vector<const AucItem*> view() const;
};

std::string writeAuctionsData(const std::vector<const AucItem*>& items,
                              std::string_view sourceGroup);
// Nothing when the magic, the schema or any record is wrong.
std::optional<DraggedAuctions> readAuctionsData(std::string_view data);

std::string writeSellersData(const std::vector<const Person*>& persons);
// The persons in the order of the data (no merging); nothing when anything is wrong.
std::optional<std::vector<std::unique_ptr<Person>>> readSellersData(std::string_view data);

// What a drop would do, decided while the data is dragged over a target.
enum class DropEffect { None, Copy, Move };

struct DropSituation {
    // The target is disabled, or it is, contains or lies inside a window the marker names.
    bool targetBlocked = false;
    // The format chosen is one in which the target can take the data away from its source.
    bool ownFormat = false;
    // The marker names this process and the target's own collection (or the target has none).
    bool sameCollection = false;
    // The target takes moves inside its own collection (a group view regroups; a list does not).
    bool targetMovesWithin = false;
    bool shiftHeld = false;
};

DropEffect chooseDropEffect(const DropSituation& situation);

}  // namespace sorvikan::core
