/*
 * Wraps the program's drag formats in QMimeData, reads them back, and decides how a view answers a
 * drag. Sources call auctionDragData or sellerDragData, which add a marker naming the process, the
 * dragged collection and the source windows. These are named by numbers from one process-wide
 * table. Targets call chooseFormat, then chooseDropAction, which reads the marker to block drops
 * onto the source and to spot a move within one collection. allowedAction then fits that choice to
 * the source. The same table keeps the last drop destination, recorded by a target and read by the
 * source of a move.
 */
#include "ui/dnd/drag_data.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <map>

#include "core/auc_item.h"
#include "core/person.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// One counter numbers both collections and windows, so no number names two things. Collections are
// keyed by address and keep their number for the life of the process. Windows are held through
// QPointer, so a destroyed window reads back as null.
struct Tags {
    std::map<const void*, std::uint32_t> collections;
    std::map<std::uint32_t, QPointer<QWidget>> windows;
    QHash<QWidget*, std::uint32_t> windowNumbers;
    std::uint32_t next = 1;
    std::optional<DropDestination> lastDrop;
};

Tags& tags() {
    // A function-local static, made on first use and shared by every caller in the process.
    static Tags t;
    return t;
}

QByteArray bytes(const std::string& s) {
    // The bytes are copied as they are, zero bytes included, with no text conversion.
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string data(const QMimeData& mime, std::string_view name) {
    // An absent format gives an empty string.
    const QByteArray b = mime.data(mimeFormat(name));
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool offers(const QMimeData& data, DropFormat format) {
    using core::drag_format::kAddressName;
    switch (format) {
        case DropFormat::Auctions:
            return data.hasFormat(mimeFormat(core::drag_format::kAuctionsName));
        case DropFormat::Sellers:
            return data.hasFormat(mimeFormat(core::drag_format::kSellersName));
        case DropFormat::Address:
            // Plain URLs also offer Address, so a link dropped from a browser counts.
            return data.hasFormat(mimeFormat(kAddressName)) || data.hasUrls();
        case DropFormat::Text:
            return data.hasText();
        case DropFormat::None:
            return false;
    }
    return false;
}

void addMarker(QMimeData& mime, const void* collection,
               const std::vector<QWidget*>& sourceWindows) {
    // A null collection gets tag 0, and null windows are left out of the marker.
    core::DragSourceMarker marker{processId(), collectionTag(collection), {}};
    for (QWidget* w : sourceWindows) {
        if (w) marker.windows.push_back(windowTag(w));
    }
    mime.setData(mimeFormat(core::drag_format::kSourceMarkerName),
                 bytes(core::encodeDragSource(marker)));
}

// The target is, holds or lies inside one of the source's windows.
bool related(QWidget* target, const core::DragSourceMarker& marker) {
    // Window numbers from another process would name widgets of that process, so a foreign marker
    // is never related.
    if (marker.processId != processId()) return false;
    for (std::uint32_t tag : marker.windows) {
        QWidget* source = taggedWindow(tag);
        // Checking ancestry both ways blocks a drop onto a child of a source window and onto a
        // container holding one.
        if (source &&
            (source == target || source->isAncestorOf(target) || target->isAncestorOf(source)))
            return true;
    }
    return false;
}

}  // namespace

QString mimeFormat(std::string_view name) {
    const QString plain = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
#ifdef Q_OS_WIN
    // On Windows, Qt maps this form to a clipboard format registered under the plain name, so
    // other programs see that name; elsewhere the name itself is the MIME type.
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(plain);
#else
    return plain;
#endif
}

std::uint32_t processId() {
    return static_cast<std::uint32_t>(QCoreApplication::applicationPid());
}

std::uint32_t collectionTag(const void* collection) {
    if (!collection) return 0;
    Tags& t = tags();
    // emplace leaves an existing entry alone, so a known collection keeps its number and the
    // counter moves only for a new one. For example, with next at 5, a new collection gets 5 and
    // next becomes 6.
    const auto [it, added] = t.collections.emplace(collection, t.next);
    if (added) ++t.next;
    return it->second;
}

std::uint32_t windowTag(QWidget* window) {
    Tags& t = tags();
    const auto known = t.windowNumbers.constFind(window);
    // A number whose widget is gone may be held by a new widget at the same address: renumber.
    if (known != t.windowNumbers.cend() && t.windows[*known] == window) return *known;
    // The old number, if any, stays in windows, now pointing to null, so taggedWindow gives
    // nullptr for it.
    const std::uint32_t tag = t.next++;
    t.windows[tag] = window;
    t.windowNumbers.insert(window, tag);
    return tag;
}

QWidget* taggedWindow(std::uint32_t tag) {
    const Tags& t = tags();
    const auto it = t.windows.find(tag);
    // A QPointer whose widget was destroyed yields null, which is passed on.
    return it == t.windows.end() ? nullptr : it->second.data();
}

std::unique_ptr<QMimeData> auctionDragData(const std::vector<const core::AucItem*>& items,
                                           std::string_view sourceGroup, const void* collection,
                                           const std::vector<QWidget*>& sourceWindows) {
    auto mime = std::make_unique<QMimeData>();
    addMarker(*mime, collection, sourceWindows);
    // Only exactly one non-null item gets an address; a drag of several carries the auction data
    // alone.
    if (items.size() == 1 && items[0]) {
        // The page address is the item's PageUrl followed by its AuctionId.
        const std::string address = items[0]->PageUrl + items[0]->AuctionId;
        QByteArray zeroEnded = bytes(address);
        // The zero byte ends the address format; readAddress cuts the text there.
        zeroEnded.append('\0');
        mime->setData(mimeFormat(core::drag_format::kAddressName), zeroEnded);
        // What browsers on this desktop read a dropped link from.
        mime->setUrls({QUrl(fromEngine(address))});
    }
    mime->setData(mimeFormat(core::drag_format::kAuctionsName),
                  bytes(core::writeAuctionsData(items, sourceGroup)));
    return mime;
}

std::unique_ptr<QMimeData> sellerDragData(const std::vector<const core::Person*>& persons,
                                          const void* collection,
                                          const std::vector<QWidget*>& sourceWindows) {
    auto mime = std::make_unique<QMimeData>();
    addMarker(*mime, collection, sourceWindows);
    mime->setData(mimeFormat(core::drag_format::kSellersName),
                  bytes(core::writeSellersData(persons)));
    return mime;
}

std::optional<core::DragSourceMarker> readMarker(const QMimeData& mime) {
    const QString format = mimeFormat(core::drag_format::kSourceMarkerName);
    if (!mime.hasFormat(format)) return std::nullopt;
    return core::decodeDragSource(data(mime, core::drag_format::kSourceMarkerName));
}

std::optional<core::DraggedAuctions> readAuctions(const QMimeData& mime) {
    if (!offers(mime, DropFormat::Auctions)) return std::nullopt;
    return core::readAuctionsData(data(mime, core::drag_format::kAuctionsName));
}

std::optional<std::vector<std::unique_ptr<core::Person>>> readSellers(const QMimeData& mime) {
    if (!offers(mime, DropFormat::Sellers)) return std::nullopt;
    return core::readSellersData(data(mime, core::drag_format::kSellersName));
}

QStringList localFiles(const QMimeData& mime) {
    QStringList paths;
    if (!mime.hasUrls()) return paths;
    for (const QUrl& url : mime.urls()) {
        // A single address that is not a local file, or is empty as a path, empties the whole
        // result, so a mix of files and links counts as no files.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

std::optional<std::string> readAddress(const QMimeData& mime, DropFormat format) {
    std::string text;
    if (format == DropFormat::Address) {
        if (mime.hasFormat(mimeFormat(core::drag_format::kAddressName))) {
            // A zero-terminated address in the program's own code page.
            text = data(mime, core::drag_format::kAddressName);
            // Without a zero byte, find returns npos and substr keeps the whole string.
            text = text.substr(0, text.find('\0'));
        } else if (mime.hasUrls() && !mime.urls().isEmpty()) {
            // Without the address format, the first URL is taken in its full string form.
            text = toEngine(mime.urls().first().toString());
        }
    } else if (format == DropFormat::Text && mime.hasText()) {
        text = toEngine(mime.text());
    }
    // Also reached for formats other than Address and Text, which give nothing.
    if (text.empty()) return std::nullopt;
    return text;
}

DropFormat chooseFormat(const QMimeData& data, const DropTarget& target) {
    // The target's order decides, not the data's. For example, with formats Auctions, Address,
    // Text and data offering Address and Text, Address is chosen.
    for (DropFormat format : target.formats) {
        if (offers(data, format)) return format;
    }
    return DropFormat::None;
}

Qt::DropAction chooseDropAction(const QMimeData& data, const DropTarget& target, DropFormat format,
                                Qt::KeyboardModifiers modifiers) {
    // Without a format or a target window there is nothing to drop onto.
    if (format == DropFormat::None || !target.window) return Qt::IgnoreAction;
    const std::optional<core::DragSourceMarker> marker = readMarker(data);
    core::DropSituation s;
    // A disabled target, or one that is, holds or lies inside a source window, blocks the drop.
    s.targetBlocked = !target.window->isEnabled() || (marker && related(target.window, *marker));
    s.ownFormat = std::find(target.ownFormats.begin(), target.ownFormats.end(), format) !=
                  target.ownFormats.end();
    // The marker must come from this process. When the target names a collection, its tag must
    // also match; a target without one treats any marker of this process as the same collection.
    s.sameCollection =
        marker && marker->processId == processId() &&
        (!target.collection || marker->collection == collectionTag(target.collection));
    s.targetMovesWithin = target.movesWithin;
    s.shiftHeld = modifiers.testFlag(Qt::ShiftModifier);
    switch (core::chooseDropEffect(s)) {
        case core::DropEffect::Copy:
            return Qt::CopyAction;
        case core::DropEffect::Move:
            return Qt::MoveAction;
        case core::DropEffect::None:
            break;
    }
    // DropEffect::None, and any value the switch does not name, gives IgnoreAction.
    return Qt::IgnoreAction;
}

Qt::DropAction allowedAction(Qt::DropAction chosen, Qt::DropActions possible) {
    // For example, a Move the source does not allow becomes Copy when Copy is allowed; a Copy the
    // source does not allow becomes IgnoreAction.
    if (chosen == Qt::IgnoreAction || possible.testFlag(chosen)) return chosen;
    if (chosen == Qt::MoveAction && possible.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

void recordDropDestination(const void* collection) {
    // The collection is stored with this process's ID, so the source can compare both against its
    // own.
    tags().lastDrop = DropDestination{processId(), collectionTag(collection)};
}

void clearDropDestination() {
    tags().lastDrop.reset();
}

std::optional<DropDestination> lastDropDestination() {
    return tags().lastDrop;
}

}  // namespace sorvikan::ui
