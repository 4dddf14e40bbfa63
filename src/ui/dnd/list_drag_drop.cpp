#include "ui/dnd/list_drag_drop.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "core/address_drop.h"
#include "core/group.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

constexpr const char* kObjectName = "ListDragDrop";

}  // namespace

void installListDragDrop(MainWindow& window, AppContext& context) {
    if (ListDragDrop::of(window)) return;
    new ListDragDrop(window, context);
}

ListDragDrop::ListDragDrop(MainWindow& window, AppContext& context)
    : QObject(&window.listView()),
      m_window(window),
      m_view(window.listView()),
      m_viewport(m_view.viewport()),
      m_doc(context.doc),
      m_site(context.site) {
    setObjectName(QString::fromLatin1(kObjectName));
    m_target.window = m_view.viewport();
    m_target.formats = {DropFormat::Auctions, DropFormat::Address, DropFormat::Text};
    m_target.ownFormats = {DropFormat::Auctions};
    m_target.collection = &m_doc.auctions();
    // The list keeps its own order: a move inside it means nothing.
    m_target.movesWithin = false;
    m_view.setAcceptDrops(true);
    m_view.viewport()->setAcceptDrops(true);
    m_view.viewport()->installEventFilter(this);
}

ListDragDrop* ListDragDrop::of(MainWindow& window) {
    for (QObject* child : window.listView().children()) {
        if (child->objectName() == QLatin1String(kObjectName)) {
            if (auto* found = dynamic_cast<ListDragDrop*>(child)) return found;
        }
    }
    return nullptr;
}

std::unique_ptr<QMimeData> ListDragDrop::dragData(const std::vector<core::AucItem*>& items) const {
    const std::vector<const core::AucItem*> dragged(items.begin(), items.end());
    const core::Group* shown = m_doc.currentGroup();
    const std::string sourceGroup = shown ? shown->GroupName() : std::string();
    return auctionDragData(dragged, sourceGroup, &m_doc.auctions(), {&m_view});
}

Qt::DropAction ListDragDrop::dragSelected() {
    const std::vector<core::AucItem*> items = m_window.selectedAuctions();
    if (items.empty()) return Qt::IgnoreAction;
    // The auctions are found again by ID afterwards: the document may change while the drag runs.
    std::vector<std::string> ids;
    for (const core::AucItem* item : items) ids.push_back(item->AuctionId);
    clearDropDestination();
    const Qt::DropAction result = runDrag(dragData(items), Qt::CopyAction | Qt::MoveAction);
    if (result != Qt::MoveAction) return result;
    const std::optional<DropDestination> destination = lastDropDestination();
    const bool ontoThisList = destination && destination->processId == processId() &&
                              destination->collection == collectionTag(&m_doc.auctions());
    if (ontoThisList) return result;
    std::vector<core::AucItem*> moved;
    for (const std::string& id : ids) {
        if (core::AucItem* item = m_doc.findAuction(id)) moved.push_back(item);
    }
    m_doc.DeleteAuctions(moved);
    return result;
}

Qt::DropAction ListDragDrop::runDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
    if (m_runner) return m_runner(std::move(data), allowed);
    auto* drag = new QDrag(m_view.viewport());
    drag->setMimeData(data.release());
    return drag->exec(allowed, Qt::CopyAction);
}

bool ListDragDrop::eventFilter(QObject* watched, QEvent* event) {
    // The viewport's last events come while the view is being destroyed, when the view may
    // no longer be asked for it.
    if (watched != m_viewport || m_replaying) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return mouseEvent(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            return dragEvent(event);
        default:
            return false;
    }
}

bool ListDragDrop::mouseEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    QItemSelectionModel* selection = m_view.selectionModel();
    if (event->type() == QEvent::MouseButtonPress) {
        m_armed = false;
        m_heldBack = false;
        if (mouse->button() != Qt::LeftButton) return false;
        const int row = m_view.rowAt(at.y());
        if (row < 0) return false;
        m_armed = true;
        m_pressAt = at;
        // A plain press on a row of a larger selection would select that row alone before the
        // drag could take them all; it waits until the mouse moves or is released.
        m_heldBack = mouse->modifiers() == Qt::NoModifier && selection->isRowSelected(row, {}) &&
                     selection->selectedRows().size() > 1;
        return m_heldBack;
    }
    if (event->type() == QEvent::MouseMove) {
        if (!m_armed || !(mouse->buttons() & Qt::LeftButton)) return false;
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return m_heldBack;
        const int row = m_view.rowAt(m_pressAt.y());
        const bool heldBack = m_heldBack;
        m_armed = false;
        m_heldBack = false;
        if (row < 0 || !selection->isRowSelected(row, {})) return false;
        dragSelected();
        // The view saw the press but the drag took the release: end the press it is tracking.
        if (!heldBack) resetViewPress();
        return true;
    }
    // Release: a held-back press was a click after all; the view gets it now, then the release.
    m_armed = false;
    if (m_heldBack) {
        m_heldBack = false;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(m_pressAt),
                          m_view.viewport()->mapToGlobal(QPointF(m_pressAt)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        m_replaying = true;
        QApplication::sendEvent(m_view.viewport(), &press);
        m_replaying = false;
    }
    return false;
}

void ListDragDrop::resetViewPress() {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressAt),
                        m_view.viewport()->mapToGlobal(QPointF(m_pressAt)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    m_replaying = true;
    QApplication::sendEvent(m_view.viewport(), &release);
    m_replaying = false;
}

bool ListDragDrop::dragEvent(QEvent* event) {
    if (event->type() == QEvent::DragLeave) {
        event->accept();
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    // Files from the file manager are the main window's (it opens a dropped list file).
    if (data && !localFiles(*data).isEmpty()) {
        drop->ignore();
        return true;
    }
    const DropFormat format = data ? chooseFormat(*data, m_target) : DropFormat::None;
    const Qt::DropAction action =
        data ? chooseDropAction(*data, m_target, format, drop->modifiers()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction || !(drop->possibleActions() & action)) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (event->type() != QEvent::Drop) return true;

    // Copied now; taken into the document once the drop (and the source's drag) has returned.
    Payload payload;
    payload.format = format;
    if (format == DropFormat::Auctions) {
        payload.auctions = data->data(mimeFormat(core::drag_format::kAuctionsName));
    } else if (std::optional<std::string> address = readAddress(*data, format)) {
        payload.address = std::move(*address);
    }
    recordDropDestination(m_target.collection);
    QTimer::singleShot(0, this, [this, payload] { takeDrop(payload); });
    return true;
}

void ListDragDrop::takeDrop(const Payload& payload) {
    if (payload.format == DropFormat::Auctions) {
        // Data that is not ours after all is ignored; the drop's address is not tried instead.
        const std::optional<core::DraggedAuctions> dropped =
            core::readAuctionsData(std::string_view(
                payload.auctions.constData(), static_cast<std::size_t>(payload.auctions.size())));
        if (dropped) m_doc.MergeAuctions(dropped->view(), dropped->sourceGroup);
        return;
    }
    if (payload.address.empty()) return;
    const core::AddressDropResult result =
        core::addAuctionFromAddress(m_doc, m_site, payload.address);
    switch (result.kind) {
        case core::AddressDropResult::Kind::Added:
            break;
        case core::AddressDropResult::Kind::OpenImportWizard:
            if (m_openWizard)
                m_openWizard(result.startAddress);
            else
                MessageBox::inform(&m_window, uiText(core::TextId::NotAvailableYet));
            break;
        case core::AddressDropResult::Kind::Refused:
            MessageBox::warn(&m_window, fromEngine(result.message));
            break;
    }
}

}  // namespace sorvikan::ui
