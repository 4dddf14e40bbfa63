/*
 * Shows the document's groups as a tree. The root "all groups" item carries no name, the groups
 * are its children, and the exclusion group is a second top-level item. Selecting an item sets the
 * document's current group. The buttons create, rename, delete and limit groups through the
 * document and then patch the tree in place. GradientTree paints the background and dotted lines
 * and decides drops through two callbacks that GroupView sets. Dropped auctions or addresses are
 * handled later by the event loop and merged with the dropped-on group swapped in as the
 * document's take-in group. As a document observer, the view rebuilds on general changes and only
 * relabels when auctions come and go.
 */
#include "ui/panels/group_view.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/address_drop.h"
#include "core/drag_formats.h"
#include "core/group.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "ui/dialog_runner.h"
#include "ui/message_box.h"
#include "ui/panels/group_dialogs.h"
#include "ui/panels/name_order.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// The group name an item carries, as engine bytes; the root carries none.
constexpr int kNameRole = Qt::UserRole + 1;
// This role tells the root, which has no name, apart from the main group, whose name is empty.
constexpr int kHasNameRole = Qt::UserRole + 2;

}  // namespace

// The base colour is transparent, so the gradient painted under the items shows through.
GradientTree::GradientTree(QWidget* parent) : QTreeWidget(parent), m_colour(0x80, 0x80, 0xFF) {
    viewport()->setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void GradientTree::setInstanceColour(const QColor& colour) {
    m_colour = colour;
    viewport()->update();
}

void GradientTree::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        QLinearGradient gradient(0, 0, 0, viewport()->height());
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, m_colour);
        painter.fillRect(viewport()->rect(), gradient);
    }
    QTreeWidget::paintEvent(event);
}

void GradientTree::scrollContentsBy(int dx, int dy) {
    QTreeWidget::scrollContentsBy(dx, dy);
    // A scrolled picture would carry the gradient along; it belongs to the window.
    viewport()->update();
}

// Draws dotted lines over the default branches. A top-level item has a line above unless it is
// first and a line below unless it is last; when it has children, the line leaves a gap of
// indentation/3 around the middle for the arrow. With indentation 20 the line runs at x = left +
// 10 and the gap is 6 pixels each side.
void GradientTree::drawBranches(QPainter* painter, const QRect& rect,
                                const QModelIndex& index) const {
    QTreeWidget::drawBranches(painter, rect, index);
    const int indent = indentation();
    const int x = rect.left() + indent / 2;  // below the expanding arrow of the top level
    const int middle = rect.center().y();
    const int arrow = indent / 3;
    const QModelIndex parent = index.parent();
    const int siblings = model()->rowCount(parent);
    const bool hasChildren = model()->rowCount(index) > 0;
    painter->save();
    painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    if (parent.isValid()) {
        // A group under "all groups": the line runs on while the top level has more below.
        const bool more = index.row() < siblings - 1 || parent.row() < model()->rowCount() - 1;
        painter->drawLine(x, rect.top(), x, more ? rect.bottom() : middle);
        painter->drawLine(x, middle, rect.right() - 2, middle);
    } else {
        if (index.row() > 0)
            painter->drawLine(x, rect.top(), x, hasChildren ? middle - arrow : middle);
        if (index.row() < siblings - 1)
            painter->drawLine(x, hasChildren ? middle + arrow : middle, x, rect.bottom());
        if (!hasChildren) painter->drawLine(x, middle, rect.right() - 2, middle);
    }
    painter->restore();
}

// Only one item is marked at a time; the previous one gets its default background back.
void GradientTree::highlight(QTreeWidgetItem* item) {
    if (m_dropHighlight == item) return;
    if (m_dropHighlight) m_dropHighlight->setBackground(0, QBrush());
    m_dropHighlight = item;
    if (item) item->setBackground(0, palette().color(QPalette::Highlight).lighter(160));
}

Qt::DropAction GradientTree::actionAt(const QDropEvent& event) const {
    const QMimeData* mime = event.mimeData();
    QTreeWidgetItem* item = itemAt(event.position().toPoint());
    // There is no action without data, without an item under the cursor or without the callback.
    // Otherwise the callback's choice is limited to what the source allows.
    if (!mime || !item || !dropAction) return Qt::IgnoreAction;
    return allowedAction(dropAction(item, *mime, event.modifiers()), event.possibleActions());
}

void GradientTree::dragEnterEvent(QDragEnterEvent* event) {
    // The enter is taken whenever the data could go somewhere in the tree, so that the moves
    // that follow can decide row by row.
    if (event->mimeData() && dropAction) {
        event->accept();
        // dragMoveEvent may ignore the event, so it is accepted again afterwards. Qt sends no
        // further moves after an enter that was refused.
        dragMoveEvent(event);
        event->accept();
    } else {
        event->ignore();
    }
}

void GradientTree::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = actionAt(*event);
    if (action != Qt::IgnoreAction) {
        highlight(itemAt(event->position().toPoint()));
        event->setDropAction(action);
        event->accept();
    } else {
        highlight(nullptr);
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void GradientTree::dragLeaveEvent(QDragLeaveEvent* event) {
    highlight(nullptr);
    QTreeWidget::dragLeaveEvent(event);
}

void GradientTree::dropEvent(QDropEvent* event) {
    // The target and the action are taken before the highlight is cleared, both from the drop
    // position.
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const Qt::DropAction action = actionAt(*event);
    highlight(nullptr);
    if (action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    // The callback runs after the drop is accepted, with the item under the cursor.
    if (dropped) dropped(item, *event->mimeData());
}

GroupView::GroupView(core::CVeltoDoc& doc, core::Settings& settings, core::SiteConfig site,
                     QWidget* parent)
    : QWidget(parent), m_doc(doc), m_settings(settings), m_site(std::move(site)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_tree = new GradientTree(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::DropOnly);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_target.window = m_tree->viewport();
    m_target.formats = {DropFormat::Auctions, DropFormat::Address, DropFormat::Text};
    m_target.ownFormats = {DropFormat::Auctions};
    // Auctions of this document's list dropped on a group only change their group.
    m_target.collection = &m_doc.auctions();
    m_target.movesWithin = true;
    // Drops go onto a group, never onto "all groups".
    m_tree->dropAction = [this](const QTreeWidgetItem* item, const QMimeData& mime,
                                Qt::KeyboardModifiers modifiers) {
        // The root has no name, so it refuses every drop.
        if (!groupOf(item)) return Qt::IgnoreAction;
        return chooseDropAction(mime, m_target, chooseFormat(mime, m_target), modifiers);
    };
    m_tree->dropped = [this](QTreeWidgetItem* item, const QMimeData& mime) {
        takeDrop(item, mime);
    };
    column->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 2);
    m_new = new QPushButton(QStringLiteral("新規"), this);
    m_edit = new QPushButton(QStringLiteral("編集"), this);
    m_delete = new QPushButton(QStringLiteral("削除"), this);
    m_limit = new QPushButton(QStringLiteral("落札数上限"), this);
    for (QPushButton* button : {m_new, m_edit, m_delete, m_limit}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_new, &QPushButton::clicked, this, [this] { newGroup(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editGroup(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteGroup(); });
    connect(m_limit, &QPushButton::clicked, this, [this] { limitGroup(); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // The view registers as an observer before the first build, so document changes from then on
    // reach it.
    m_doc.addObserver(this);
    rebuild();
}

GroupView::~GroupView() {
    m_doc.removeObserver(this);
    // The tree goes after this view: its last signals must not reach a view half gone.
    m_tree->blockSignals(true);
    // Both callbacks capture this. Emptying them makes actionAt and dropEvent find nothing to call
    // from a late drag event.
    m_tree->dropAction = {};
    m_tree->dropped = {};
}

// Static. It yields no value for a null item or the root, and an empty string for the main group.
std::optional<std::string> GroupView::groupOf(const QTreeWidgetItem* item) {
    if (!item || !item->data(0, kHasNameRole).toBool()) return std::nullopt;
    return item->data(0, kNameRole).toByteArray().toStdString();
}

QTreeWidgetItem* GroupView::rootItem() const {
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

// Searches the top level and its direct children, the two levels this tree has. An unnamed item
// never matches.
QTreeWidgetItem* GroupView::itemOf(const std::string& groupName) const {
    for (int top = 0; top < m_tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* item = m_tree->topLevelItem(top);
        if (groupOf(item) == groupName) return item;
        for (int child = 0; child < item->childCount(); ++child) {
            if (groupOf(item->child(child)) == groupName) return item->child(child);
        }
    }
    return nullptr;
}

// No name gives the root's label, and an unknown name gives an empty string.
QString GroupView::labelOf(std::optional<std::string> groupName) const {
    const QTreeWidgetItem* item = groupName ? itemOf(*groupName) : rootItem();
    return item ? item->text(0) : QString();
}

QString GroupView::label(const core::Group* group) const {
    std::string text;
    if (!group) {
        // All groups: everything but the excluded auctions.
        std::size_t count = m_doc.auctions().size();
        if (const core::Group* exclusion = m_doc.groups().exclusionGroup())
            count -= std::min(count, m_doc.auctionCount(*exclusion));
        text = core::formatText("%s (%d)", std::string(core::text(core::TextId::AllGroups)).c_str(),
                                static_cast<int>(count));
    } else {
        text = core::formatText("%s (%d)", std::string(group->displayName()).c_str(),
                                static_cast<int>(m_doc.auctionCount(*group)));
        // A limit of 0 means no limit and adds no suffix.
        if (group->MaxWins > 0)
            text += core::textf(core::TextId::WinOnlyCount, static_cast<int>(group->MaxWins));
    }
    return fromEngine(text);
}

void GroupView::setLabel(QTreeWidgetItem* item) {
    if (!item) return;
    const std::optional<std::string> name = groupOf(item);
    if (!name) {
        item->setText(0, label(nullptr));
        return;
    }
    // An item whose group the document no longer has keeps its old text.
    if (const core::Group* group = m_doc.groups().find(*name)) item->setText(0, label(group));
}

// Every group other than the exclusion group goes under the root, so the root must already exist,
// as rebuild makes sure.
QTreeWidgetItem* GroupView::insertItem(const core::Group& group) {
    QTreeWidgetItem* item =
        group.isExclusion() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(rootItem());
    item->setData(0, kNameRole, QByteArray::fromStdString(group.GroupName()));
    item->setData(0, kHasNameRole, true);
    item->setText(0, label(&group));
    return item;
}

void GroupView::rebuild() {
    // The flag keeps selectionChanged from writing the tree's passing selections back to the
    // document while it is cleared and refilled. Updates are off so nothing is painted half built.
    m_rebuilding = true;
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree);
    root->setData(0, kHasNameRole, false);
    root->setText(0, label(nullptr));
    // When the document has no current group, or the tree has no item for it, the root is
    // selected.
    QTreeWidgetItem* chosen = root;
    const core::Group* current = m_doc.currentGroup();
    for (const core::Group* group : m_doc.groups()) {
        QTreeWidgetItem* item = insertItem(*group);
        if (group == current) chosen = item;
    }
    // The exclusion group stays right after the root, whatever its key order.
    if (QTreeWidgetItem* exclusion = itemOf(std::string(core::Group::kExclusionName))) {
        const int at = m_tree->indexOfTopLevelItem(exclusion);
        if (at > 1) m_tree->insertTopLevelItem(1, m_tree->takeTopLevelItem(at));
    }
    root->setExpanded(true);
    sortChildren();
    m_tree->setCurrentItem(chosen);
    chosen->setSelected(true);
    updateButtons();
    m_tree->setUpdatesEnabled(true);
    m_rebuilding = false;
}

void GroupView::sortChildren() {
    QTreeWidgetItem* root = rootItem();
    if (!root) return;
    // The flag is saved and restored rather than cleared, so this also works when called from
    // rebuild.
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    QTreeWidgetItem* current = m_tree->currentItem();
    const bool currentSelected = current && current->isSelected();
    // Taking the children out and putting them back can move the current item, so it and its
    // selected state are restored afterwards.
    QList<QTreeWidgetItem*> children = root->takeChildren();
    // The main group first, the others by name without regard to letter case.
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const std::string na = groupOf(a).value_or(std::string());
        const std::string nb = groupOf(b).value_or(std::string());
        // An empty name, the main group, sorts first. The sort is stable, so names that compare
        // equal keep their order: "b", "", "A" becomes "", "A", "b".
        if (na.empty() != nb.empty()) return na.empty();
        return compareIgnoringAsciiCase(na, nb) < 0;
    });
    root->addChildren(children);
    root->setExpanded(true);
    if (current) {
        m_tree->setCurrentItem(current);
        current->setSelected(currentSelected);
    }
    m_rebuilding = wasRebuilding;
}

void GroupView::refreshLabels() {
    QTreeWidgetItem* root = rootItem();
    if (!root) return;
    setLabel(root);
    // The second top-level item is the exclusion group when there is one.
    if (m_tree->topLevelItemCount() > 1) setLabel(m_tree->topLevelItem(1));
    for (int child = 0; child < root->childCount(); ++child) setLabel(root->child(child));
}

GroupView::Kind GroupView::selectedKind() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Nothing selected counts as the root.
    if (selected.isEmpty()) return Kind::Root;
    const std::optional<std::string> name = groupOf(selected.front());
    if (!name) return Kind::Root;
    if (name->empty()) return Kind::Main;
    if (*name == core::Group::kExclusionName) return Kind::Exclusion;
    return Kind::User;
}

std::optional<std::string> GroupView::selectedGroup() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? std::nullopt : groupOf(selected.front());
}

bool GroupView::selectGroup(std::optional<std::string> name) {
    QTreeWidgetItem* item = name ? itemOf(*name) : rootItem();
    if (!item) return false;
    // Selecting the item fires selectionChanged, which sets the document's current group.
    choose(item);
    return true;
}

void GroupView::choose(QTreeWidgetItem* item) {
    m_tree->setCurrentItem(item);
    item->setSelected(true);
}

void GroupView::selectionChanged() {
    if (m_rebuilding) return;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // An empty selection leaves the document's current group as it was, but the buttons still
    // update.
    if (!selected.isEmpty()) {
        const std::optional<std::string> name = groupOf(selected.front());
        if (name)
            m_doc.setCurrentGroup(std::string_view(*name), this);
        else
            m_doc.setCurrentGroup(std::nullopt, this);
    }
    updateButtons();
}

void GroupView::updateButtons() {
    const Kind kind = selectedKind();
    m_new->setEnabled(true);
    m_edit->setEnabled(kind == Kind::User);
    m_delete->setEnabled(kind == Kind::User);
    // Only the root and the exclusion group have no limit.
    m_limit->setEnabled(kind == Kind::User || kind == Kind::Main);
}

void GroupView::newGroup() {
    DlgEditGroup dialog(m_settings, std::string(), this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const std::string name = dialog.name();
    // An existing name is refused before the document is asked.
    if (!name.empty() && m_doc.groups().find(name)) {
        MessageBox::inform(this, uiText(core::TextId::GroupExists));
        return;
    }
    const core::Group* group = m_doc.addGroup(name, this);
    // If the document refuses the group, the tree stays as it is. Otherwise the new item is added
    // and sorted, and the selection does not change.
    if (!group) return;
    insertItem(*group);
    sortChildren();
    m_tree->viewport()->update();
}

void GroupView::editGroup() {
    if (selectedKind() != Kind::User) return;
    QTreeWidgetItem* item = m_tree->selectedItems().front();
    const std::string oldName = groupOf(item).value_or(std::string());
    DlgEditGroup dialog(m_settings, oldName, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    const std::string newName = dialog.name();
    if (newName == oldName) return;
    if (m_doc.groups().find(newName)) {
        MessageBox::inform(this, uiText(core::TextId::GroupExists));
        return;
    }
    // The item's stored name changes only after the document has renamed the group.
    if (!m_doc.renameGroup(oldName, newName, this)) return;
    item->setData(0, kNameRole, QByteArray::fromStdString(newName));
    setLabel(item);
    sortChildren();
}

void GroupView::deleteGroup() {
    if (selectedKind() != Kind::User) return;
    QTreeWidgetItem* item = m_tree->selectedItems().front();
    const std::string name = groupOf(item).value_or(std::string());
    if (MessageBox::ask(this, uiText(core::TextId::DeleteGroupQuestion),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!m_doc.deleteGroup(name, this)) return;
    QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* next = nullptr;
    // The next selection is the following sibling, else the preceding one, else the parent, with
    // the root as fallback. Deleting the last of three children selects the second.
    if (parent) {
        const int at = parent->indexOfChild(item);
        if (at + 1 < parent->childCount())
            next = parent->child(at + 1);
        else if (at > 0)
            next = parent->child(at - 1);
        else
            next = parent;
    }
    if (!next) next = rootItem();
    // Removing the selected item changes the selection; the flag keeps that change from reaching
    // the document before the chosen item does.
    m_rebuilding = true;
    delete item;
    m_rebuilding = false;
    // Choosing it sets the current group, so the list follows.
    m_tree->clearSelection();
    choose(next);
    // The root's count drops by the deleted group's auctions.
    refreshLabels();
}

void GroupView::limitGroup() {
    const Kind kind = selectedKind();
    if (kind != Kind::User && kind != Kind::Main) return;
    QTreeWidgetItem* item = m_tree->selectedItems().front();
    const std::string name = groupOf(item).value_or(std::string());
    const core::Group* group = m_doc.groups().find(name);
    if (!group) return;
    // The dialog starts from the group's current values, and the label is refreshed afterwards to
    // show or drop the limit suffix.
    DlgMaxBuyItems dialog(m_settings, group->MaxWins, group->CountLeadingAsWon != 0, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    m_doc.setGroupLimits(name, dialog.maxWins(), dialog.countLeadingAsWon(), this);
    setLabel(item);
}

void GroupView::takeDrop(QTreeWidgetItem* item, const QMimeData& mime) {
    // The item cannot be the root, since dropAction refused it, so an empty name here is the main
    // group.
    const std::string group = groupOf(item).value_or(std::string());
    const DropFormat format = chooseFormat(mime, m_target);
    // Copied now and taken into the document once the drop (and the source's drag) has
    // returned, as a posted message would be.
    recordDropDestination(m_target.collection);
    if (format == DropFormat::Auctions) {
        const QByteArray bytes = mime.data(mimeFormat(core::drag_format::kAuctionsName));
        QTimer::singleShot(0, this, [this, group, bytes] { dropAuctions(group, bytes); });
        return;
    }
    const std::optional<std::string> address = readAddress(mime, format);
    // Without an address the text is empty, and dropAddress then does nothing.
    const QString text = address ? fromEngine(*address) : QString();
    QTimer::singleShot(0, this, [this, group, text] { dropAddress(group, text); });
}

// The document takes new auctions into the named group while merge runs. Labels are refreshed
// before the previous take-in group is put back.
void GroupView::intoGroup(const std::string& groupName, const std::function<void()>& merge) {
    core::Group* previous = m_doc.swapTakeInGroup(std::optional<std::string_view>(groupName));
    merge();
    refreshLabels();
    m_doc.swapTakeInGroup(previous);
}

void GroupView::dropAuctions(const std::string& groupName, const QByteArray& bytes) {
    intoGroup(groupName, [&] {
        // Data that is not ours is ignored; an address in the same drop is not tried instead.
        const std::optional<core::DraggedAuctions> dropped = core::readAuctionsData(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // The lambda runs at once inside intoGroup, so capturing by reference is enough.
        if (dropped) m_doc.MergeAuctions(dropped->view(), dropped->sourceGroup, this);
    });
}

void GroupView::dropAddress(const std::string& groupName, const QString& text) {
    intoGroup(groupName, [&] {
        if (text.trimmed().isEmpty()) return;
        const core::AddressDropResult result =
            core::addAuctionFromAddress(m_doc, m_site, toEngine(text.trimmed()), this);
        switch (result.kind) {
            case core::AddressDropResult::Kind::Refused:
                // A refusal without a message shows nothing.
                if (!result.message.empty()) MessageBox::inform(this, fromEngine(result.message));
                break;
            case core::AddressDropResult::Kind::OpenImportWizard:
                // The wizard is modal: what it adds still joins the group dropped on.
                if (m_importer)
                    m_importer({result.startAddress});
                else
                    MessageBox::inform(this, uiText(core::TextId::NotAvailableYet));
                break;
            case core::AddressDropResult::Kind::Added:
                break;
        }
    });
}

void GroupView::onUpdate(const void* sender, core::UpdateHint hint,
                         const core::UpdateObject& object) {
    (void)sender;
    (void)object;
    using core::UpdateHint;
    switch (hint) {
        // General changes and deleted contents may change the groups themselves, so the tree is
        // built anew. Changes in auctions only change counts.
        case UpdateHint::General:
        case UpdateHint::ContentsDeleted:
            rebuild();
            break;
        case UpdateHint::AuctionAdded:
        case UpdateHint::AuctionsAdded:
        case UpdateHint::AuctionsDeleted:
            refreshLabels();
            break;
        case UpdateHint::AuctionRejected:
            // Told while the rejected auction still counts: the counts are taken once the
            // document has let it go.
            QTimer::singleShot(0, this, [this] { refreshLabels(); });
            break;
        default:
            break;
    }
}

}  // namespace sorvikan::ui
