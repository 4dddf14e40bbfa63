/*
 * The seller panel: a tab bar over three SellerList trees (the main seller list, favourites and
 * blacklist), each filled from the document's person list of its kind, with a row of buttons and
 * one popup menu shared by all three. Document changes come in through onUpdate and are turned
 * into full refills (fill), text rewrites (rewriteAll) or single-seller updates (rewritePerson).
 * User selections on the main list are gathered by a short single-shot timer and passed to the
 * document in one call. Drops on the tab bar or the side lists' viewports go through eventFilter,
 * dropActionAt and takeDrop, which copies the data and applies it to the document from a
 * zero-delay timer. Each list's m_lock counter is raised while the view changes rows itself, so
 * those selection changes are not sent to the document; column widths and order are kept in a
 * settings section per list.
 */
#include "ui/panels/seller_view.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/cp932.h"
#include "core/drag_formats.h"
#include "core/settings.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "ui/command_ids.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/panels/dlg_edit_person.h"
#include "ui/panels/name_order.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// The number of columns (ID, rating, open count or account state, comment); every loop over
// columns in fill, layout and fitting uses it.
constexpr int kColumns = 4;
// Each row carries a copy of its seller ID as engine bytes.
constexpr int kIdRole = Qt::UserRole + 1;
// Each selection change restarts the single-shot timer, so a burst of itemSelectionChanged signals
// from one click or range selection reaches applySelection, and the document, only once.
constexpr int kSelectionDelayMs = 10;

constexpr int kOpenRating = cmd::SellerViewOpenRating;
constexpr int kOpenListing = cmd::SellerViewOpenListing;
constexpr int kRefreshAll = cmd::SellerViewRefreshAll;
constexpr int kImportListings = cmd::ImportSellerList;

// One opener for the whole process, shared by every SellerView and set through setUrlOpener; while
// it is empty, openPage falls back to QDesktopServices.
std::function<void(const QUrl&)>& urlOpener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

// A three-way comparison that returns -1, 0 or 1 rather than a difference, so it cannot overflow.
int compareInts(std::int32_t a, std::int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Moves each channel a third of the way toward 256 and clamps the result. For example, 128 becomes
// 128 + 128/3 = 170, and 255 stays 255 because (256 - 255)/3 is 0.
QColor lighter(const QColor& c) {
    auto up = [](int v) { return v + (256 - v) / 3; };
    return QColor(std::min(up(c.red()), 255), std::min(up(c.green()), 255),
                  std::min(up(c.blue()), 255));
}

// Two thirds of each channel with integer division: 128 becomes 85 and 255 becomes 170.
QColor darker(const QColor& c) {
    return QColor(c.red() * 2 / 3, c.green() * 2 / 3, c.blue() * 2 / 3);
}

// The tab index picks the figure's colour from the three entries, so it must be 0, 1 or 2; the
// constructor calls it only for those three.
QIcon tabIcon(int tab) {
    static const QColor colours[] = {QColor(90, 90, 90), QColor(230, 160, 0), QColor(20, 20, 20)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[tab]);
    // A small figure: head and shoulders.
    painter.drawEllipse(QRectF(4, 1, 6, 6));
    painter.drawRoundedRect(QRectF(1.5, 8, 11, 6), 3, 3);
    return QIcon(pixmap);
}

// The main list's grid lines, which a tree view does not draw by itself.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell as usual, then its bottom and right edges in light grey. save and restore
    // keep the grey pen from carrying over into the next cell's painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD8, 0xD8, 0xD8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

// Counts the auctions that refer to this person and are not marked Ended. The result is the main
// list's third column and its sort key.
int openAuctionCount(const core::Person& person) {
    int open = 0;
    for (const core::AucItem* item : person.referrers()) {
        if (!item->Ended) ++open;
    }
    return open;
}

// key is the one-based column number, negative for descending order. |key| 2 compares total
// ratings; 3 compares open auctions on the main list and account state on the side lists; 4
// compares comments. Key 1 and any other value leave c at 0, so the seller ID decides. Ties are
// always broken by ID ignoring ASCII case, and the whole result is negated for a negative key. For
// example, with key -2 and ratings 10 and 5, c is 1 and the result is -1, so the higher rating
// comes first.
int compareSellers(const core::Person& a, const core::Person& b, int key, bool mainList) {
    int c = 0;
    switch (std::abs(key)) {
        case 2:
            c = compareInts(a.TotalRatings, b.TotalRatings);
            break;
        case 3:
            c = mainList ? compareInts(openAuctionCount(a), openAuctionCount(b))
                         : compareInts(static_cast<std::int32_t>(a.AccountState),
                                       static_cast<std::int32_t>(b.AccountState));
            break;
        case 4:
            c = a.PersonComment.compare(b.PersonComment);
            // std::string::compare can return any magnitude, so it is brought to -1/0/1 like the
            // other cases.
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            break;
        default:
            break;
    }
    if (c == 0) c = compareIgnoringAsciiCase(a.SellerId(), b.SellerId());
    // The negation also reverses the ID tie-break, so a descending sort is the exact reverse of
    // the ascending one.
    return key < 0 ? -c : c;
}

// kind decides between the main list and a side list, and section names the settings section for
// the layout. Qt's sort indicator is off because sort() orders rows itself with compareSellers.
// Headers stay clickable so that sectionClicked reaches sortByColumn.
SellerList::SellerList(core::PersonListKind kind, std::string section, QWidget* parent)
    : QTreeWidget(parent), m_kind(kind), m_section(std::move(section)) {
    setColumnCount(kColumns);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    const bool main = isMain();
    // Only the third title depends on the list: the main list shows open auctions, the side lists
    // show account state.
    QStringList titles{QStringLiteral("Yahoo ID"), QStringLiteral("評価"),
                       main ? QStringLiteral("未決") : QStringLiteral("状態"),
                       QStringLiteral("コメント")};
    setHeaderLabels(titles);
    headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (main) headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Only the main list gets the grid lines.
    if (main) setItemDelegate(new GridDelegate(this));
}

// Replaces Qt's own drag: the dragStarted callback, which SellerView sets to dragSelected, builds
// the data and runs the drag. The offered actions are ignored because dragSelected chooses copy or
// move from the list kind.
void SellerList::startDrag(Qt::DropActions supportedActions) {
    (void)supportedActions;
    if (dragStarted) dragStarted();
}

bool SellerList::isMain() const {
    return m_kind == core::PersonListKind::Sellers;
}

// The ID is read from the bytes stored under kIdRole. A null item, or the "all" row that stores an
// empty ID, gives an empty string.
std::string SellerList::idOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kIdRole).toByteArray().toStdString() : std::string();
}

// Collects selected rows in display order and skips empty IDs, so the "all" row never appears in
// the result.
std::vector<std::string> SellerList::selectedIds() const {
    std::vector<std::string> ids;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (item->isSelected()) {
            std::string id = idOf(item);
            if (!id.empty()) ids.push_back(std::move(id));
        }
    }
    return ids;
}

// A linear scan that returns the first row with this ID. An empty ID matches nothing, so the "all"
// row cannot be found this way.
QTreeWidgetItem* SellerList::rowOf(const std::string& sellerId) const {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (!sellerId.empty() && idOf(item) == sellerId) return item;
    }
    return nullptr;
}

void SellerView::setUrlOpener(std::function<void(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

// The timer and the menu are created before the lists because each list's connections use them.
// The observer is registered and the lists are filled only after every widget exists.
SellerView::SellerView(core::CVeltoDoc& doc, core::Settings& settings, core::SiteConfig site,
                       QWidget* parent)
    : QWidget(parent), m_doc(doc), m_settings(settings), m_site(std::move(site)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    // Tab titles are pieces 0 to 2 of the engine's PersonListNames text, in the same order as
    // `lists` below.
    for (int tab = 0; tab < 3; ++tab)
        m_tabs->addTab(tabIcon(tab), fromEngine(core::textPiece(core::TextId::PersonListNames,
                                                                static_cast<std::size_t>(tab))));
    column->addWidget(m_tabs);
    // Each list kind is paired with the settings section that holds its column layout.
    const std::pair<core::PersonListKind, const char*> lists[] = {
        {core::PersonListKind::Sellers, "VeltoPersonView200"},
        {core::PersonListKind::Favourites, "VeltoWhitelistView200"},
        {core::PersonListKind::Blacklist, "VeltoBlacklistView200"},
    };
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(kSelectionDelayMs);
    connect(m_selectionTimer, &QTimer::timeout, this, [this] { applySelection(); });
    m_menu = new QMenu(this);
    // Each menu action carries its command ID as its data.
    m_menu
        ->addAction(QStringLiteral("IEで出品者評価ページを開く(&T)"), this,
                    [this] { openRatingPage(); })
        ->setData(kOpenRating);
    m_menu
        ->addAction(QStringLiteral("IEで出品リストページを開く(&S)"), this,
                    [this] { openListingPage(); })
        ->setData(kOpenListing);
    m_menu->addSeparator();
    m_menu
        ->addAction(QStringLiteral("全て最新状態に更新(&R)"), this, [this] { refreshShownList(); })
        ->setData(kRefreshAll);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("出品商品を取り込む(&G)"), this, [this] { importListings(); })
        ->setData(kImportListings);
    // Only the main list starts visible, matching tab 0. The stored layout is loaded as soon as
    // each list exists, before the first fill.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* list = new SellerList(lists[i].first, lists[i].second, this);
        m_lists[i] = list;
        column->addWidget(list, 1);
        list->setVisible(i == 0);
        loadLayout(*list);
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, list](int section) { sortByColumn(*list, section); });
        // Selection changes made by the view itself (m_lock above 0) and changes on a hidden list
        // are not passed on; the rest restart the gathering timer.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            if (list->m_lock == 0 && list == &shownList()) m_selectionTimer->start();
        });
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            m_menu->popup(list->viewport()->mapToGlobal(at));
        });
        list->setDragEnabled(true);
        // The callback captures the list's index, which dragSelected uses to find the source list
        // and its kind.
        list->dragStarted = [this, i] { dragSelected(static_cast<int>(i)); };
    }
    // The side lists and the tabs take dropped seller addresses.
    for (QWidget* target :
         {static_cast<QWidget*>(m_tabs), m_lists[1]->viewport(), m_lists[2]->viewport()}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    m_lists[1]->setAcceptDrops(true);
    m_lists[2]->setAcceptDrops(true);
    // A double-click on the main list opens the focused seller's listing page. Only when Shift,
    // Ctrl and Alt are all held does it import the selected sellers' listings instead.
    connect(m_lists[0], &QTreeWidget::itemDoubleClicked, this, [this] {
        const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if ((QGuiApplication::keyboardModifiers() & all) == all)
            importListings();
        else
            openListingPage();
    });
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 2);
    m_comment = new QPushButton(QStringLiteral("コメント"), this);
    m_delete = new QPushButton(QStringLiteral("削除"), this);
    m_tidy = new QPushButton(QStringLiteral("整理"), this);
    m_more = new QPushButton(QStringLiteral("その他"), this);
    // The "その他" button pops up the same menu as a right-click on a list.
    m_more->setMenu(m_menu);
    for (QPushButton* button : {m_comment, m_delete, m_tidy, m_more}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_comment, &QPushButton::clicked, this, [this] { editComment(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(m_tidy, &QPushButton::clicked, this, [this] { tidy(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { showTab(tab); });
    // The default colour until setInstanceColour is called again; it affects only the side lists'
    // backgrounds.
    setInstanceColour(QColor(0x80, 0x80, 0xFF));
    m_doc.addObserver(this);
    fillAll();
}

// Signals are blocked before the layouts are stored, so selection and tab changes during teardown
// do not reach this view's slots.
SellerView::~SellerView() {
    m_doc.removeObserver(this);
    for (SellerList* list : m_lists) {
        list->blockSignals(true);
        storeLayout(*list);
    }
    m_tabs->blockSignals(true);
}

// Only the side lists are coloured: favourites get lighter(colour), the blacklist gets
// lighter(darker(colour)). With the default (128,128,255), favourites get (170,170,255) and the
// blacklist gets (85,85,170), lightened to (142,142,198).
void SellerView::setInstanceColour(const QColor& colour) {
    auto paint = [](SellerList& list, const QColor& background) {
        QPalette palette = list.palette();
        palette.setColor(QPalette::Base, background);
        list.setPalette(palette);
    };
    paint(*m_lists[1], lighter(colour));
    paint(*m_lists[2], lighter(darker(colour)));
}

core::PersonList& SellerView::personList(const SellerList& list) const {
    return m_doc.personList(list.kind());
}

int SellerView::currentTab() const {
    return m_tabs->currentIndex();
}

// Indices outside 0 to 2 are ignored. If the bar shows another tab, setting its index emits
// currentChanged, which calls this again with a matching index; only that second call swaps the
// visible list and updates the buttons.
void SellerView::showTab(int tab) {
    if (tab < 0 || tab > 2) return;
    if (m_tabs->currentIndex() != tab) {
        // Changing the index comes back here through the signal.
        m_tabs->setCurrentIndex(tab);
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) m_lists[i]->setVisible(static_cast<int>(i) == tab);
    updateButtons();
}

// A null person gives the "all" row: the prefix text in the first column and empty text elsewhere.
// On the main list the first column is the name with its count of referring auctions, for example
// "abc(3)", and the third is the open count. Side lists show the account state instead.
QStringList SellerView::rowTexts(const SellerList& list, const core::Person* person) const {
    if (!person) return {uiText(core::TextId::AllPrefix), QString(), QString(), QString()};
    QStringList texts;
    if (list.isMain()) {
        texts << fromEngine(core::formatText("%s(%d)", person->displayName().c_str(),
                                             static_cast<int>(person->referrerCount())));
        texts << fromEngine(person->ratingText());
        texts << QString::number(openAuctionCount(*person));
    } else {
        texts << fromEngine(person->displayName());
        texts << fromEngine(person->ratingText());
        texts << fromEngine(person->accountStateText());
    }
    texts << fromEngine(person->PersonComment);
    return texts;
}

// texts.value(c) gives an empty string for a missing entry. The ID is stored again on every write,
// so sort, rowOf and selectedIds keep finding the row.
void SellerView::writeRow(SellerList& list, QTreeWidgetItem* item, const core::Person* person) {
    const QStringList texts = rowTexts(list, person);
    for (int c = 0; c < kColumns; ++c) item->setText(c, texts.value(c));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (list.isMain()) item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kIdRole,
                  QByteArray::fromStdString(person ? person->SellerId() : std::string()));
}

// Rebuilds every row while m_lock is held, so clearing and reselecting do not feed back to the
// document. The main list gets the "all" row first, selected exactly when the document's seller
// selection is empty, and its seller rows copy the document's selection; side lists start with
// nothing selected.
void SellerView::fill(SellerList& list) {
    ++list.m_lock;
    list.clear();
    const core::PersonList& persons = personList(list);
    if (list.isMain()) {
        auto* all = new QTreeWidgetItem(&list);
        writeRow(list, all, nullptr);
        all->setSelected(m_doc.sellers().selection().empty());
    }
    for (const core::Person* person : persons) {
        auto* item = new QTreeWidgetItem(&list);
        writeRow(list, item, person);
        if (list.isMain() && persons.isSelected(person)) item->setSelected(true);
    }
    // m_layoutStored is false when loadLayout found any width missing. The first fill then fits
    // the columns to the contents and saves them, so later starts load them.
    if (!list.m_layoutStored) {
        fitColumns(list);
        storeLayout(list);
        list.m_layoutStored = true;
    }
    sort(list);
    --list.m_lock;
    // Buttons follow only the shown list's selection.
    if (&list == &shownList()) updateButtons();
}

void SellerView::fillAll() {
    for (SellerList* list : m_lists) fill(*list);
}

// column is the logical section from sectionClicked, so key is column + 1. Clicking the same
// column again flips the sign: the rating column gives 2 (ascending), then -2, then 2 again.
void SellerView::sortByColumn(SellerList& list, int column) {
    const int key = column + 1;
    list.setSortKey(list.sortKey() == key ? -key : key);
    sort(list);
}

// Takes every row out, sorts them and adds them back. Each row's selection and the current item
// are recorded first and restored afterwards. NoUpdate restores the current item without touching
// the selection, and m_lock keeps these changes from reaching the document.
void SellerView::sort(SellerList& list) {
    ++list.m_lock;
    const core::PersonList& persons = personList(list);
    QTreeWidgetItem* current = list.currentItem();
    struct Row {
        QTreeWidgetItem* item;
        const core::Person* person;
        bool selected;
    };
    std::vector<Row> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        const std::string id = list.idOf(item);
        // A row whose ID is no longer in the person list gets a null person, like the "all" row.
        rows.push_back({item, id.empty() ? nullptr : persons.find(id), item->isSelected()});
    }
    while (list.topLevelItemCount() > 0) list.takeTopLevelItem(0);
    const int key = list.sortKey();
    const bool main = list.isMain();
    // "[全て] " (no seller) always stays first.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        // Rows without a person sort before all others and equal to one another, so stable_sort
        // keeps them at the front in their previous order.
        if (!a.person || !b.person) return !a.person && b.person;
        return compareSellers(*a.person, *b.person, key, main) < 0;
    });
    for (const Row& row : rows) list.addTopLevelItem(row.item);
    for (const Row& row : rows) row.item->setSelected(row.selected);
    if (current) list.setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    --list.m_lock;
}

// Only the main tab's selection is sent to the document, with this view as sender. On a side tab
// the timer only refreshes the buttons.
void SellerView::applySelection() {
    m_selectionTimer->stop();
    if (currentTab() == MainTab) m_doc.setSellerSelection(m_lists[0]->selectedIds(), this);
    updateButtons();
}

// Comment needs a selection; delete needs a selection on a side list; tidy is for the main list
// only; the menu button is always enabled.
void SellerView::updateButtons() {
    const bool any = !shownList().selectedIds().empty();
    const bool main = currentTab() == MainTab;
    m_comment->setEnabled(any);
    m_delete->setEnabled(any && !main);
    m_tidy->setEnabled(main);
    m_more->setEnabled(true);
}

// Rewrites the text of every existing row without adding, removing or re-sorting rows, so the
// order can lag behind the sort key until the next fill or sort.
void SellerView::rewriteAll() {
    for (SellerList* list : m_lists) {
        const core::PersonList& persons = personList(*list);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            const std::string id = list->idOf(item);
            writeRow(*list, item, id.empty() ? nullptr : persons.find(id));
        }
    }
}

// Only lists that contain this seller are touched. An existing row is rewritten in place;
// otherwise a new row is added and the list is sorted, with m_lock held so the insertion does not
// reach the document.
void SellerView::rewritePerson(const core::Person& changed) {
    const std::string id = changed.SellerId();
    for (SellerList* list : m_lists) {
        const core::Person* person = personList(*list).find(id);
        if (!person) continue;
        QTreeWidgetItem* item = list->rowOf(id);
        if (item) {
            writeRow(*list, item, person);
            continue;
        }
        ++list->m_lock;
        item = new QTreeWidgetItem(list);
        writeRow(*list, item, person);
        sort(*list);
        --list->m_lock;
    }
}

// Reads ColumnWidth00 to 03 and ColumnOrder00 to 03 from the list's section. A missing width (-1)
// leaves that column as it is and marks the layout incomplete. A missing order defaults to the
// logical index, and positions outside 0 to 3 are ignored.
void SellerView::loadLayout(SellerList& list) {
    QHeaderView* header = list.header();
    bool complete = true;
    for (int c = 0; c < kColumns; ++c) {
        const int width =
            m_settings.getInt(list.section(), core::formatText("ColumnWidth%02d", c), -1);
        if (width < 0)
            complete = false;
        else
            list.setColumnWidth(c, width);
    }
    for (int c = 0; c < kColumns; ++c) {
        const int position =
            m_settings.getInt(list.section(), core::formatText("ColumnOrder%02d", c), c);
        if (position >= 0 && position < kColumns && header->visualIndex(c) != position)
            header->moveSection(header->visualIndex(c), position);
    }
    list.m_layoutStored = complete;
    list.m_layoutLoaded = true;
}

// Saves each logical column's width and visual position; called on the first fill without a
// complete layout and when the view is destroyed.
void SellerView::storeLayout(SellerList& list) {
    QHeaderView* header = list.header();
    for (int c = 0; c < kColumns; ++c) {
        m_settings.setInt(list.section(), core::formatText("ColumnWidth%02d", c),
                          list.columnWidth(c));
        m_settings.setInt(list.section(), core::formatText("ColumnOrder%02d", c),
                          header->visualIndex(c));
    }
}

// Each column is sized to its contents plus 8 pixels, at least the header's hint, and at most two
// thirds of the list width taken as no less than 240. A 150-pixel list caps columns at 160; a
// 600-pixel list caps them at 400.
void SellerView::fitColumns(SellerList& list) {
    const int limit = std::max(list.width(), 240) * 2 / 3;
    for (int c = 0; c < kColumns; ++c) {
        list.resizeColumnToContents(c);
        list.setColumnWidth(
            c,
            std::min(std::max(list.columnWidth(c) + 8, list.header()->sectionSizeHint(c)), limit));
    }
}

// The dialog starts from the selected sellers' common comment, or from the SeveralSellers text
// when they differ. IDs not found in the list are skipped, and if none is found the start is
// empty. On accept, one call sets the comment for every selected ID, and the rows are rewritten
// here directly.
void SellerView::editComment() {
    SellerList& list = shownList();
    const std::vector<std::string> ids = list.selectedIds();
    if (ids.empty()) return;
    const core::PersonList& persons = personList(list);
    std::string start;
    bool first = true;
    bool mixed = false;
    for (const std::string& id : ids) {
        const core::Person* person = persons.find(id);
        if (!person) continue;
        if (first)
            start = person->PersonComment;
        else if (person->PersonComment != start)
            mixed = true;
        first = false;
    }
    const QString startText = mixed ? uiText(core::TextId::SeveralSellers) : fromEngine(start);
    DlgEditPerson dialog(m_settings, startText, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    // Left as it was, the placeholder keeps everyone's own comment.
    if (dialog.comment() == uiText(core::TextId::SeveralSellers)) return;
    m_doc.setPersonComments(list.kind(), ids, toEngine(dialog.comment()), this);
    for (const std::string& id : ids) {
        if (QTreeWidgetItem* item = list.rowOf(id)) writeRow(list, item, persons.find(id));
    }
}

// Nothing is removed from the main list. After a yes to the tab's question, the sellers leave the
// document's list. Their rows are deleted under m_lock so the selection changes are not passed on;
// rowOf gives null for a missing row, and deleting null does nothing.
void SellerView::removeSelected() {
    const int tab = currentTab();
    if (tab == MainTab) return;
    SellerList& list = shownList();
    const std::vector<std::string> ids = list.selectedIds();
    if (ids.empty()) return;
    const QString question =
        tab == FavouritesTab
            ? uiText(core::TextId::RemoveFavouritesQuestion)
            : QStringLiteral(
                  "選択された出品者をブラックリストから取り除きます。\nよろしいですか？");
    if (MessageBox::ask(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_doc.removeFromList(list.kind(), ids);
    // Needed because the auction list marks the auctions of blacklisted sellers, so those auctions
    // must be redrawn without the mark.
    if (tab == BlacklistTab) redrawAuctionsOf(ids);
    ++list.m_lock;
    for (const std::string& id : ids) delete list.rowOf(id);
    --list.m_lock;
    updateButtons();
}

// Sellers are looked up on the main seller list, whose entries carry the referring auctions, so
// this still works after they have left the blacklist.
void SellerView::redrawAuctionsOf(const std::vector<std::string>& sellerIds) {
    // The auction list marks the auctions of blacklisted sellers.
    for (const std::string& id : sellerIds) {
        if (const core::Person* person = m_doc.sellers().find(id)) {
            for (core::AucItem* item : person->referrers()) m_doc.redrawItem(*item);
        }
    }
}

// Only on the main tab, and only after a yes.
void SellerView::tidy() {
    if (currentTab() != MainTab) return;
    if (MessageBox::ask(this, uiText(core::TextId::DeleteEmptySellersQuestion),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Not sent as this view: the notification is what refills the lists.
    m_doc.removeSellersWithoutAuctions(nullptr);
}

// Prefers the current row when it is selected and holds a seller, otherwise the first selected
// seller in display order. It returns empty when nothing is selected, so the page openers do
// nothing.
std::string SellerView::focusedSeller() {
    SellerList& list = shownList();
    QTreeWidgetItem* current = list.currentItem();
    if (current && current->isSelected() && !list.idOf(current).empty()) return list.idOf(current);
    const std::vector<std::string> ids = list.selectedIds();
    return ids.empty() ? std::string() : ids.front();
}

// Addresses that isOpenableAddress rejects are dropped silently; the rest are parsed in tolerant
// mode and given to the shared opener or to the desktop.
void SellerView::openPage(const std::string& url) {
    if (!MainWindow::isOpenableAddress(url)) return;
    const QUrl address(fromEngine(url), QUrl::TolerantMode);
    if (urlOpener())
        urlOpener()(address);
    else
        QDesktopServices::openUrl(address);
}

void SellerView::openRatingPage() {
    const std::string id = focusedSeller();
    if (!id.empty()) openPage(core::sellerRatingUrl(m_site, id));
}

void SellerView::openListingPage() {
    const std::string id = focusedSeller();
    if (!id.empty()) openPage(core::sellerListingUrl(m_site, id));
}

// Asks the document to refresh every seller of the shown list's kind.
void SellerView::refreshShownList() {
    m_doc.refreshSellers(shownList().kind());
}

// Builds one listing address per selected seller of the shown list, in display order. With nothing
// selected it does nothing; with no importer set it shows a message instead.
void SellerView::importListings() {
    std::vector<std::string> urls;
    for (const std::string& id : shownList().selectedIds())
        urls.push_back(core::sellerListingUrl(m_site, id));
    if (urls.empty()) return;
    if (!m_importer) {
        MessageBox::inform(this, uiText(core::TextId::NotAvailableYet));
        return;
    }
    m_importer(urls);
}

// Over the tab bar the tab under the point is used (QTabBar::tabAt gives -1 off any tab); each
// side list's viewport stands for its own tab; anything else gives -1.
int SellerView::dropTab(QObject* target, const QPoint& at) const {
    if (target == m_tabs) return m_tabs->tabAt(at);
    if (target == m_lists[1]->viewport()) return FavouritesTab;
    if (target == m_lists[2]->viewport()) return BlacklistTab;
    return -1;
}

// Only the two side tabs give a target; any other tab gets a default DropTarget. Sellers is the
// list's own format.
DropTarget SellerView::dropTarget(int tab) const {
    DropTarget target;
    if (tab != FavouritesTab && tab != BlacklistTab) return target;
    const SellerList& list = *m_lists[static_cast<std::size_t>(tab)];
    target.window = list.viewport();
    target.formats = {DropFormat::Sellers, DropFormat::Auctions, DropFormat::Address,
                      DropFormat::Text};
    target.ownFormats = {DropFormat::Sellers};
    target.collection = &personList(list);
    // A list has no order of its own: sellers dropped where they are change nothing.
    target.movesWithin = false;
    return target;
}

// A drop with no data, or over anything but a side tab, is ignored. Otherwise the shared helpers
// choose the format and the action from the data and the modifiers, and the result is limited to
// what the source offers.
Qt::DropAction SellerView::dropActionAt(QObject* watched, const QDropEvent& event) const {
    const QMimeData* mime = event.mimeData();
    const int tab = dropTab(watched, event.position().toPoint());
    if (!mime || (tab != FavouritesTab && tab != BlacklistTab)) return Qt::IgnoreAction;
    DropTarget target = dropTarget(tab);
    // Over a tab the tab bar is the window the drop goes to.
    if (watched == m_tabs) target.window = m_tabs;
    const Qt::DropAction action =
        chooseDropAction(*mime, target, chooseFormat(*mime, target), event.modifiers());
    return allowedAction(action, event.possibleActions());
}

// Every drag event is consumed here (true), so the watched widgets never handle them themselves;
// other events pass on.
bool SellerView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction action = dropActionAt(watched, *move);
            move->setDropAction(action);
            // The enter over the tab bar is taken so that the moves can decide tab by tab.
            const bool enterTabs = event->type() == QEvent::DragEnter && watched == m_tabs;
            // Any other enter or move is accepted only when an action is possible.
            move->setAccepted(action != Qt::IgnoreAction || enterTabs);
            if (watched == m_tabs)
                highlightDragTab(
                    action != Qt::IgnoreAction ? dropTab(watched, move->position().toPoint()) : -1);
            return true;
        }
        case QEvent::DragLeave:
            if (watched == m_tabs) highlightDragTab(-1);
            event->accept();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (watched == m_tabs) highlightDragTab(-1);
            // Recomputed at drop time because the position or the modifiers may differ from the
            // last move.
            const Qt::DropAction action = dropActionAt(watched, *drop);
            if (action == Qt::IgnoreAction) {
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                return true;
            }
            drop->setDropAction(action);
            drop->accept();
            takeDrop(dropTab(watched, drop->position().toPoint()), *drop->mimeData());
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

// Recolours only when the highlighted tab changes. -1 clears every tab, and an invalid QColor
// returns a tab to its default text colour.
void SellerView::highlightDragTab(int tab) {
    if (tab == m_dragTab) return;
    m_dragTab = tab;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabTextColor(i, i == tab ? palette().color(QPalette::Highlight) : QColor());
}

// The destination is recorded before anything is scheduled, so the source's dragSelected, once
// exec returns, can tell whether the drop landed on its own list.
void SellerView::takeDrop(int tab, const QMimeData& mime) {
    const DropTarget target = dropTarget(tab);
    const DropFormat format = chooseFormat(mime, target);
    recordDropDestination(target.collection);
    // Copied now and taken into the document once the drop (and the source's drag) has
    // returned, as a posted message would be.
    if (format == DropFormat::Sellers) {
        const QByteArray bytes = mime.data(mimeFormat(core::drag_format::kSellersName));
        QTimer::singleShot(0, this, [this, tab, bytes] { dropSellers(tab, bytes); });
    } else if (format == DropFormat::Auctions) {
        const QByteArray bytes = mime.data(mimeFormat(core::drag_format::kAuctionsName));
        QTimer::singleShot(0, this, [this, tab, bytes] { dropAuctions(tab, bytes); });
    } else if (const std::optional<std::string> address = readAddress(mime, format)) {
        const QString text = fromEngine(*address);
        QTimer::singleShot(0, this, [this, tab, text] { dropAddress(tab, text); });
    }
}

// Refills the side list; for the blacklist, the affected sellers' auctions are also redrawn.
void SellerView::sideListChanged(int tab, const std::vector<std::string>& sellerIds) {
    fill(list(tab));
    if (tab == BlacklistTab) redrawAuctionsOf(sellerIds);
}

// Unreadable data is ignored. The parsed persons outlive the addPersons call because they are
// owned by `persons` until the function returns.
void SellerView::dropSellers(int tab, const QByteArray& bytes) {
    if (tab != FavouritesTab && tab != BlacklistTab) return;
    const auto persons = core::readSellersData(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!persons) return;
    std::vector<const core::Person*> dropped;
    std::vector<std::string> ids;
    for (const auto& person : *persons) {
        dropped.push_back(person.get());
        ids.push_back(person->SellerId());
    }
    m_doc.addPersons(list(tab).kind(), dropped);
    sideListChanged(tab, ids);
}

// The sellers of the dropped auctions are added. An ID is listed once per auction, so a seller
// with several auctions appears several times in ids.
void SellerView::dropAuctions(int tab, const QByteArray& bytes) {
    if (tab != FavouritesTab && tab != BlacklistTab) return;
    const auto dropped = core::readAuctionsData(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!dropped) return;
    std::vector<core::AucItem*> items;
    std::vector<std::string> ids;
    for (const auto& item : dropped->items) {
        items.push_back(item.get());
        ids.push_back(item->SellerId.key());
    }
    m_doc.addSellersOfAuctions(list(tab).kind(), items);
    sideListChanged(tab, ids);
}

// Only IDs still present in the list are dragged; the data also records the list itself and the
// source viewport.
std::unique_ptr<QMimeData> SellerView::dragData(int tab,
                                                const std::vector<std::string>& sellerIds) {
    SellerList& source = list(tab);
    core::PersonList& persons = personList(source);
    std::vector<const core::Person*> dragged;
    for (const std::string& id : sellerIds) {
        if (const core::Person* person = persons.find(id)) dragged.push_back(person);
    }
    return sellerDragData(dragged, &persons, {source.viewport()});
}

// The main list offers copy only, the side lists copy or move. m_runner, when set, runs the drag
// instead of QDrag. The destination is cleared first so an earlier drop is not mistaken for this
// one. After a move, the sellers are removed from the side list unless the drop landed on the same
// list in this process.
Qt::DropAction SellerView::dragSelected(int tab) {
    SellerList& source = list(tab);
    std::vector<std::string> ids;
    for (const std::string& id : source.selectedIds()) {
        if (!id.empty()) ids.push_back(id);
    }
    if (ids.empty()) return Qt::IgnoreAction;
    // Every seller met in the auctions stays on the main list: it only gives copies.
    const Qt::DropActions allowed =
        source.isMain() ? Qt::DropActions(Qt::CopyAction) : (Qt::CopyAction | Qt::MoveAction);
    std::unique_ptr<QMimeData> mime = dragData(tab, ids);
    clearDropDestination();
    Qt::DropAction result;
    if (m_runner) {
        result = m_runner(std::move(mime), allowed);
    } else {
        // release hands the data to the drag. The drag is parented to the source viewport, and
        // copy is the default action.
        auto* drag = new QDrag(source.viewport());
        drag->setMimeData(mime.release());
        result = drag->exec(allowed, Qt::CopyAction);
    }
    if (result != Qt::MoveAction || source.isMain()) return result;
    const std::optional<DropDestination> destination = lastDropDestination();
    const bool ontoSource = destination && destination->processId == processId() &&
                            destination->collection == collectionTag(&personList(source));
    if (ontoSource) return result;
    m_doc.removeFromList(source.kind(), ids);
    sideListChanged(tab, ids);
    return result;
}

// The trimmed text is checked against the site's address forms; anything that is not a seller
// address shows the outcome's message. A recognized seller is added, the list is refilled, and on
// the blacklist that seller's auctions are redrawn.
void SellerView::dropAddress(int tab, const QString& text) {
    if (tab != FavouritesTab && tab != BlacklistTab) return;
    const core::SellerUrlOutcome outcome =
        core::recognizeSellerUrl(m_site, toEngine(text.trimmed()));
    if (outcome.kind != core::SellerUrlOutcome::Kind::Seller) {
        MessageBox::inform(this, fromEngine(outcome.message()));
        return;
    }
    SellerList& target = list(tab);
    m_doc.addToList(target.kind(), outcome.sellerId);
    fill(target);
    if (tab == BlacklistTab) redrawAuctionsOf({outcome.sellerId});
}

// The sender is ignored, so changes this view caused come back here too. Broad changes refill all
// three lists, and auction changes rewrite the counts. SellerUpdated rewrites one seller when the
// update carries a non-null Person pointer and every row otherwise. Any other hint changes
// nothing.
void SellerView::onUpdate(const void* sender, core::UpdateHint hint,
                          const core::UpdateObject& object) {
    (void)sender;
    using core::UpdateHint;
    switch (hint) {
        case UpdateHint::General:
        case UpdateHint::ContentsDeleted:
        case UpdateHint::SellersRemoved:
            fillAll();
            break;
        case UpdateHint::AuctionAdded:
        case UpdateHint::AuctionsAdded:
        case UpdateHint::AuctionsDeleted:
            rewriteAll();
            break;
        case UpdateHint::AuctionRejected:
            // Told while the rejected auction still counts: the counts are taken once the
            // document has let it go.
            QTimer::singleShot(0, this, [this] { rewriteAll(); });
            break;
        case UpdateHint::SellerUpdated:
            if (core::Person* const* person = std::get_if<core::Person*>(&object);
                person && *person)
                rewritePerson(**person);
            else
                rewriteAll();
            break;
        default:
            break;
    }
}

}  // namespace sorvikan::ui
