#pragma once

// The program's drag data as Qt carries it, for every view that drags or takes auctions and
// sellers: the formats under their names, the source marker, the choice of format and drop
// action at a target, and the last drop destination that a source looks at after a move.
//
// Windows and collections are named in the marker by small numbers handed out here: a number
// means something only inside the process that handed it out, which is also where the marker
// compares them (a window of another program is never one of ours).

#include <QString>
#include <QStringList>
#include <QWidget>
#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drag_formats.h"

class QMimeData;

namespace sorvikan::core {
class AucItem;
class Person;
}  // namespace sorvikan::core

namespace sorvikan::ui {

// The MIME type (or, on Windows, the registered clipboard format) of one of our format names.
QString mimeFormat(std::string_view name);

std::uint32_t processId();
// 0 for none.
std::uint32_t collectionTag(const void* collection);
std::uint32_t windowTag(QWidget* window);
// nullptr when the window is gone or the number was not handed out here.
QWidget* taggedWindow(std::uint32_t tag);

// The data of a drag of auctions: the marker, the auctions and, for one auction, its page
// address (so that a web browser takes it).
std::unique_ptr<QMimeData> auctionDragData(const std::vector<const core::AucItem*>& items,
                                           std::string_view sourceGroup, const void* collection,
                                           const std::vector<QWidget*>& sourceWindows);
std::unique_ptr<QMimeData> sellerDragData(const std::vector<const core::Person*>& persons,
                                          const void* collection,
                                          const std::vector<QWidget*>& sourceWindows);

std::optional<core::DragSourceMarker> readMarker(const QMimeData& data);
std::optional<core::DraggedAuctions> readAuctions(const QMimeData& data);
std::optional<std::vector<std::unique_ptr<core::Person>>> readSellers(const QMimeData& data);

// The local paths of files dragged from the file manager; empty unless every address the data
// holds is a local file.
QStringList localFiles(const QMimeData& data);

enum class DropFormat { None, Auctions, Sellers, Address, Text };
// Engine text of an address (the address format or a dropped link) or of plain text; nothing
// when the data holds none or only an empty one.
std::optional<std::string> readAddress(const QMimeData& data, DropFormat format);

// What a view takes, in its order of preference.
struct DropTarget {
    QWidget* window = nullptr;
    std::vector<DropFormat> formats;
    // The formats in which the data can be taken away from its source.
    std::vector<DropFormat> ownFormats;
    const void* collection = nullptr;
    bool movesWithin = false;
};

// The first format of the target's list that the data offers.
DropFormat chooseFormat(const QMimeData& data, const DropTarget& target);
// IgnoreAction when no drop is possible.
Qt::DropAction chooseDropAction(const QMimeData& data, const DropTarget& target, DropFormat format,
                                Qt::KeyboardModifiers modifiers);

// The chosen action as far as the drag's source allows it: a move the source does not allow
// becomes a copy when it allows that.
Qt::DropAction allowedAction(Qt::DropAction chosen, Qt::DropActions possible);

// A target records itself before it takes a drop; the source of a move reads it when its drag
// ends to tell a move inside this program from one elsewhere. A source clears it when its drag
// begins, so a drop into another program leaves nothing here.
struct DropDestination {
    std::uint32_t processId = 0;
    std::uint32_t collection = 0;
};
void recordDropDestination(const void* collection);
void clearDropDestination();
std::optional<DropDestination> lastDropDestination();

}  // namespace sorvikan::ui
