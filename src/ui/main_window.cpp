/*
 * Builds and runs the main window: a header with the account, login state, clock and two filter
 * boxes, a command tool bar, a tabbed auction table fed by AuctionListModel, and a status bar of
 * text panes. Menus, buttons and shortcuts all go through one CommandTable, which buildMenus
 * creates and installOwnCommands fills with the handlers this window serves. The window observes
 * the document (onUpdate) and the job set (jobCountsChanged) to refresh its panes, login text and
 * selection. A precise single-shot timer, re-armed for each second boundary, drives tick, which
 * redraws the clock and runs a bid step when the gate allows. Layout, filters, column widths and
 * orders, and window placement are read from Settings at construction and written back as they
 * change or in the destructor.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <optional>

#include "bidding/login_policy.h"
#include "bidding/second_ticker.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "ui/auction_list_delegate.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dnd/drag_data.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// Blue text for a highlighted pane; otherwise an empty style sheet, so the label falls back to its
// default colour.
QString paneStyle(const core::PaneText& pane) {
    return pane.highlighted ? QStringLiteral("color: #0000ff") : QString();
}

}  // namespace

// The order of construction matters: the model exists before readLayout and buildFilterBoxes read
// and write its filters, the list and model exist before applyColumns, and buildMenus creates
// m_commands before any button or handler can trigger a command.
MainWindow::MainWindow(core::CVeltoDoc& doc, std::shared_ptr<const core::Clock> clock,
                       core::Settings& settings, bidding::DocumentJobs* jobs, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_clock(std::move(clock)),
      m_settings(settings),
      m_jobs(jobs) {
    setWindowTitle(fromEngine(core::CVeltoDoc::defaultTitle()));
    // readLayout pushes styles, filters, user ID and layout into this model, so it must be created
    // first.
    m_model = std::make_unique<AuctionListModel>(doc, m_clock);
    readLayout();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // The header: a place at the top left for the side browser, then the account, the clock
    // and the filters. The command buttons live in a tool bar that folds what does not fit
    // into its overflow menu, so the window narrows to a laptop's screen.
    m_headerRow = new QHBoxLayout;
    auto* headerColumn = new QVBoxLayout;
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Yahoo! JAPAN ID"), central));
    m_userId = new QLabel(central);
    m_userId->setFrameShape(QFrame::StyledPanel);
    m_userId->setMinimumWidth(120);
    header->addWidget(m_userId);
    header->addWidget(new QLabel(QStringLiteral("ログイン状況"), central));
    // A flat button: its text and colour tell the login state, a click explains a failure.
    m_loginStatus = new QPushButton(central);
    m_loginStatus->setMinimumWidth(110);
    m_loginStatus->setFocusPolicy(Qt::NoFocus);
    header->addWidget(m_loginStatus);
    header->addWidget(new QLabel(QStringLiteral("現在時刻"), central));
    m_clockLabel = new QLabel(central);
    m_clockLabel->setMinimumWidth(140);
    header->addWidget(m_clockLabel);
    // The clock shows the site's time; this says how far the machine's is from it.
    m_siteTimeLabel = new QLabel(central);
    m_siteTimeLabel->setObjectName(QStringLiteral("siteTime"));
    m_siteTimeLabel->hide();
    header->addWidget(m_siteTimeLabel);
    header->addStretch(1);
    headerColumn->addLayout(header);
    auto* second = new QHBoxLayout;
    // buildFilterBoxes takes its initial choices from m_model->filters(), which readLayout has
    // just set from the settings.
    buildFilterBoxes(second);
    second->addStretch(1);
    headerColumn->addLayout(second);
    headerColumn->addStretch(1);
    // Stretch factor 1 gives the header column the spare width; setHeaderSideWidget later inserts
    // its widget at index 0, to the left of this column.
    m_headerRow->addLayout(headerColumn, 1);
    column->addLayout(m_headerRow);
    // Only the container is made here; buildButtons fills it, and a fixed, unmovable bar with no
    // context menu keeps the user from hiding or dragging it.
    m_toolBar = new QToolBar(QStringLiteral("コマンド"), this);
    m_toolBar->setObjectName(QStringLiteral("commandBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_list = new QTableView;
    m_list->setModel(m_model.get());
    // Parented to the list, so the delegate is deleted with the view.
    m_list->setItemDelegate(new AuctionListDelegate(*m_model, m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->verticalHeader()->hide();
    m_list->setWordWrap(true);
    m_list->setShowGrid(false);
    m_list->horizontalHeader()->setSectionsMovable(true);
    // Header clicks sort through the model's own rule (same column reverses).
    m_list->horizontalHeader()->setSectionsClickable(true);
    // sectionClicked gives the logical column, so the sort follows the model's column even after
    // the user has moved sections.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_model->sortByColumn(section); });
    // Marker rows are never part of a selection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The markers are the model's first and last rows; a Ctrl+A or a Shift range can still
        // select them even though they are hidden. Deselecting raises selectionChanged again, but
        // on that pass no marker is selected, so the recursion stops after one round.
        QItemSelectionModel* selection = m_list->selectionModel();
        const QModelIndex head = m_model->index(0, 0);
        const QModelIndex tail = m_model->index(m_model->rowCount() - 1, 0);
        for (const QModelIndex& marker : {head, tail}) {
            if (marker.isValid() && selection->isRowSelected(marker.row(), {}))
                selection->select(marker,
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
        updateIdleText();
        // A new or closed file clears the list: that is no choice of the user's.
        if (!m_doc.isClearing()) m_selectionTimer->start();
    });
    // The views that follow the selection (the detail page) hear of it once the user has
    // settled, 200 ms after the last change, and after every rebuild.
    m_selectionTimer = new QTimer(this);
    // Each start restarts the countdown, so a run of changes (holding an arrow key, for example)
    // yields one timeout 200 ms after the last of them.
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(200);
    connect(m_selectionTimer, &QTimer::timeout, this, [this] { runSelectionStep(); });
    // Row hiding belongs to row numbers in the view, so every change to the rows re-applies it; a
    // reset also scrolls to the first open auction and tells the selection listeners at once.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        hideMarkerRows();
        updateEmptyHint();
        scrollToFirstOpen();
        updateIdleText();
        m_selectionTimer->start();
    });
    // A sort or other layout change moves items between row numbers, so the first and last rows
    // are hidden again.
    connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, [this] { hideMarkerRows(); });
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, [this] {
        hideMarkerRows();
        updateEmptyHint();
        updateIdleText();
    });
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, [this] {
        hideMarkerRows();
        updateEmptyHint();
        updateIdleText();
        m_selectionTimer->start();
    });
    // The pointer over the list gives it the focus (so the wheel scrolls it) when this window is
    // the active one.
    m_hoverTimer = new QTimer(this);
    // Every mouse move restarts this timer, so the focus moves only once the pointer has rested
    // 100 ms over the list.
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(100);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        if (QApplication::activeWindow() == this) m_list->setFocus(Qt::MouseFocusReason);
    });
    m_list->viewport()->setMouseTracking(true);
    // eventFilter watches the viewport for mouse moves (hover focus) and resizes (placing the
    // empty-list hint).
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { openSelectedPages(); });
    // A child of the viewport, so it draws over the list; its geometry is set in updateEmptyHint
    // and on every viewport resize.
    m_emptyHint = new QLabel(
        QStringLiteral("オークションを追加するには：\n"
                       "・オークションのページのアドレス（リンク）をここへドラッグ＆ドロップ\n"
                       "・アドレスやオークションIDをコピーして、一覧の上で Ctrl+V\n"
                       "・「編集」メニューの「追加」にアドレスやIDを入力\n"
                       "・「オークション内容」タブのアドレス欄に入力して Enter"),
        m_list->viewport());
    m_emptyHint->setObjectName(QStringLiteral("emptyListHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setStyleSheet(QStringLiteral("color: #606060; background: transparent;"));
    // Clicks and drops go to the list beneath.
    m_emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tabs = new QTabWidget(central);
    m_tabs->addTab(m_list, QStringLiteral("オークション一覧"));
    column->addWidget(m_tabs, 1);
    setCentralWidget(central);
    // Row heights, stored widths and column orders are applied for the layout readLayout chose.
    applyColumns();
    buildMenus();

    // The message pane stretches; the three permanent panes keep to the right, and the
    // communication pane keeps a fixed width so changing counts do not shift the others.
    m_message = new QLabel(this);
    m_sellerPane = new QLabel(this);
    m_groupPane = new QLabel(this);
    m_commPane = new QLabel(this);
    m_commPane->setFixedWidth(120);
    statusBar()->addWidget(m_message, 1);
    statusBar()->addPermanentWidget(m_sellerPane);
    statusBar()->addPermanentWidget(m_groupPane);
    statusBar()->addPermanentWidget(m_commPane);

    m_doc.addObserver(this);
    if (m_jobs) m_jobs->setListener(this);
    // The pane first shows the no-job text, then the real counts when there is a job set.
    jobCountsChanged(0, 0);
    if (m_jobs)
        jobCountsChanged(m_jobs->scheduler().runningCount(), m_jobs->scheduler().waitingCount());
    updatePanes();
    updateLogin();
    updateIdleText();

    hideMarkerRows();
    updateEmptyHint();
    scrollToFirstOpen();
    // Placement comes last, once every widget is in place, so the stored geometry is applied to
    // the finished window.
    restorePlacement();

    m_timer = new QTimer(this);
    // A single-shot timer re-armed for each tick follows the next second boundary every time, so
    // lateness in one tick does not build up into drift as a fixed interval would.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        tick();
        scheduleTick();
    });
    // The first tick runs now, so the clock shows before the first second passes.
    tick();
    scheduleTick();
    // A login that due reservations waited for lets them start at once, not at the next second.
    if (m_jobs)
        m_jobs->bids().setStepRequest([this] {
            // Deferred to the event loop so the step runs after the bid code that asked for it has
            // returned; m_mayBid is the gate's answer from the last tick.
            QTimer::singleShot(0, this, [this] {
                if (m_mayBid) bidStep();
            });
        });
}

// The step request and listener are cleared first so the jobs cannot call back into a window being
// destroyed; the columns are saved under the section of the layout in use.
MainWindow::~MainWindow() {
    if (m_jobs) m_jobs->bids().setStepRequest({});
    if (m_jobs) m_jobs->setListener(nullptr);
    m_doc.removeObserver(this);
    saveColumns();
    savePlacement();
    m_settings.setInt("MainList", "DateEndStyle", m_model->dateEndStyle());
    m_settings.setInt("MainList", "TimeLeftStyle", m_model->timeLeftStyle());
    m_settings.setInt("MainView", "DateFilter", m_model->filters().dateFilter);
    m_settings.setInt("MainView", "LabelFilter", static_cast<int>(m_model->filters().labelFilter));
    m_settings.setInt("MainView", "ViewLinesPerAuction", static_cast<int>(m_model->layout()));
}

void MainWindow::readLayout() {
    // Anything stored outside 0–3 falls back to 1 before being cast to ListLayout.
    int lines = m_settings.getInt("MainView", "ViewLinesPerAuction", 1);
    if (lines < 0 || lines > 3) lines = 1;
    ListFilters filters;
    filters.dateFilter = m_settings.getInt("MainView", "DateFilter", -1);
    // The default -1 cast to 32 bits is 0xFFFFFFFF, every label bit set; filtersChanged stores the
    // mask as int, so this cast restores it unchanged.
    filters.labelFilter =
        static_cast<std::uint32_t>(m_settings.getInt("MainView", "LabelFilter", -1));
    m_model->setStyles(m_settings.getInt("MainList", "DateEndStyle", 0),
                       m_settings.getInt("MainList", "TimeLeftStyle", 0));
    m_model->setUserId(m_doc.userId());
    m_model->setFilters(filters);
    m_model->setLayout(static_cast<ListLayout>(lines));
}

// Builds the menu bar and the list's context menu from id lists. The entries -1 and -2 are
// expanded here into the label and seller submenus; every other id, 0 included, is handed to
// CommandTable::fill one at a time. The context menu shares its QActions with the menu bar.
void MainWindow::buildMenus() {
    m_commands = new CommandTable(this);
    using namespace cmd;
    struct TopMenu {
        const char* title;
        std::vector<int> ids;
    };
    const TopMenu menus[] = {
        {"ファイル(&F)", {FileNew, FileOpen, FileSave, FileSaveAs, 0, RecentFiles, 0, AppExit}},
        {"編集(&E)",
         {AddAuctions, 0, Refresh, RefreshPictures, StopAll, 0, Delete, PurgeBlacklisted, 0,
          Comment, -1, ReplacePicture, 0, Search}},
        {"表示(&V)",
         {ShowList, ShowDetail, 0, SevenLines, FiveLines, TwoLines, OneLine, 0, GroupWindow,
          SellerWindow, StatusWindow, StatusBar, 0, SellerInternal1, SellerInternal2, 0, FitColumns,
          ResetColumnOrder}},
        {"入札(&B)", {Reserve, ReserveMany, CancelReservation, 0, BidNow, BidTest}},
        {"ツール(&T)",
         {OpenPages, CompositePage, 0, WatchRegister, WatchImport, 0, -2, 0, PiracyReport,
          ViolationForm, 0, BidHistory, BidderAnalysis, 0, Options, Gestures, DebugLog}},
        {"ヘルプ(&H)", {Help, VersionCheck, OpenBidLogFolder, 0, About}},
    };
    auto fill = [this](QMenu& menu, const std::vector<int>& ids) {
        for (int id : ids) {
            if (id == -1) {
                QMenu* labels = menu.addMenu(QStringLiteral("ラベル(&L)"));
                m_commands->fill(*labels,
                                 {Label0, Label1, Label2, Label3, Label4, Label5, 0, EditLabels});
                // Submenus get their own tidyOnShow, so their check and enable states are
                // refreshed when they open, not only when the parent menu does.
                tidyOnShow(labels);
            } else if (id == -2) {
                QMenu* seller = menu.addMenu(QStringLiteral("出品者(&P)"));
                m_commands->fill(*seller, {OpenSellerRating, OpenSellerListing, ImportSeller, 0,
                                           Favourite, Blacklist});
                tidyOnShow(seller);
            } else {
                m_commands->fill(menu, {id});
            }
        }
    };
    for (const TopMenu& top : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(top.title));
        fill(*menu, top.ids);
        tidyOnShow(menu);
    }
    m_context = new QMenu(this);
    fill(*m_context, {OpenPages, CompositePage, 0, Refresh, RefreshPictures, 0, Reserve,
                      ReserveMany, CancelReservation, BidNow, 0, Comment, -1, ReplacePicture, 0, -2,
                      0, AddAuctions, Delete});
    // The context menu calls it "IEで開く(I)..."; the action is shared, so the text is swapped
    // while the menu is open.
    connect(m_context, &QMenu::aboutToShow, this,
            [this] { m_commands->action(OpenPages)->setText(QStringLiteral("IEで開く(I)...")); });
    connect(m_context, &QMenu::aboutToHide, this, [this] {
        m_commands->action(OpenPages)->setText(QStringLiteral("選択商品をIEで開く(&I)"));
    });
    tidyOnShow(m_context);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport, not from the list.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_context->popup(m_list->viewport()->mapToGlobal(at)); });
    // Delete belongs to the list, so that it never removes auctions while typing elsewhere.
    QAction* remove = m_commands->action(Delete);
    // Taken off the window and attached to the list with a widget-with-children context, so its
    // shortcut fires only while the list or one of its children has the focus.
    removeAction(remove);
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(remove);
    installOwnCommands();
    buildButtons();
}

// Each button triggers its command id through the table when clicked, so the button, the menu
// entry and the shortcut share one handler; m_buttons maps ids to buttons for headerButton.
void MainWindow::buildButtons() {
    using namespace cmd;
    struct Button {
        int id;
        const char* text;
        std::optional<core::TextId> tip;
    };
    const Button buttons[] = {
        {Refresh, "最新の情報に更新", core::TextId::TipRefresh},
        {StopAll, "中止", core::TextId::TipStopAll},
        {Delete, "一覧から削除", core::TextId::TipDelete},
        {Reserve, "入札予約", core::TextId::TipReserve},
        {CancelReservation, "予約取消", core::TextId::TipCancelReservation},
        {OpenPages, "IEで開く", core::TextId::TipOpenPages},
        {GroupWindow, "グループ", std::nullopt},
        {SellerWindow, "出品者", std::nullopt},
        {SyncClock, "時刻合わせ", core::TextId::ClockSyncExplanation},
        {EditAccount, "ID設定", core::TextId::TipEditAccount},
        {Login, "ログイン", std::nullopt},
        {VersionCheck, "最新バージョンチェック", std::nullopt},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        // The tip text is HTML-escaped, so characters in it are shown as written and not taken as
        // markup by the rich-text tool tip.
        if (b.tip) {
            // Tool tips wrap at 300 pixels.
            button->setToolTip(
                QStringLiteral("<p style='white-space:pre-wrap; max-width:300px'>%1</p>")
                    .arg(uiText(*b.tip).toHtmlEscaped()));
        }
        connect(button, &QToolButton::clicked, this,
                [this, id = b.id] { m_commands->trigger(id); });
        m_toolBar->addWidget(button);
        // Keyed by command id; each id appears once in the table above, so no button replaces
        // another.
        m_buttons[b.id] = button;
    }
    // "今入札してしまう" is in the form but never offered: it is left out.
    connect(m_loginStatus, &QPushButton::clicked, this,
            [this] { m_commands->trigger(cmd::LoginStatus); });
}

// Gives nullptr for a command that has no tool-bar button.
QAbstractButton* MainWindow::headerButton(int commandId) const {
    const auto it = m_buttons.find(commandId);
    return it == m_buttons.end() ? nullptr : it->second;
}

void MainWindow::setHeaderSideWidget(QWidget* widget) {
    m_headerSide = widget;
    // Inserted at index 0 of the header row, to the left of the header column; each call inserts
    // another widget.
    m_headerRow->insertWidget(0, widget, 0, Qt::AlignTop | Qt::AlignLeft);
}

// Returns the global x of the right edge of the widest visible header content, starting from the
// window's own left edge. For a window at x 100 whose clock label starts at global 300 with a 140
// px text, the result is at least 440; hidden widgets add nothing.
int MainWindow::headerContentRight() const {
    int right = mapToGlobal(QPoint(0, 0)).x();
    auto take = [&right](const QWidget* widget, int width) {
        if (widget && widget->isVisible())
            right = std::max(right, widget->mapToGlobal(QPoint(width, 0)).x());
    };
    // The clock's text, not its label's stretch.
    take(m_clockLabel, m_clockLabel->sizeHint().width());
    take(m_siteTimeLabel, m_siteTimeLabel->sizeHint().width());
    take(m_labelFilter, m_labelFilter->width());
    return right;
}

// Each time the menu is about to open, every action's enabled and checked state is refreshed, then
// the menu is tidied and the label entries get their current names and colours.
void MainWindow::tidyOnShow(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        m_commands->updateAll();
        CommandTable::tidyMenu(*menu);
        updateLabelEntries();
    });
}

// Label 0 is always "（なし）"; labels 1–5 take the document's name, or stay nameless with a
// transparent icon when the document has no such label.
void MainWindow::updateLabelEntries() {
    // "&n." with a square in the label's colour and the label's name.
    for (int label = 0; label <= 5; ++label) {
        QAction* entry = m_commands->action(cmd::Label0 + label);
        const core::LabelDef* def = m_doc.labels().find(label);
        const QString name =
            label == 0 ? QStringLiteral("（なし）") : (def ? fromEngine(def->Name) : QString());
        entry->setText(QStringLiteral("&%1. ").arg(label) + name);
        QPixmap square(12, 12);
        if (def) {
            // The colour is taken as 0x00BBGGRR: the low byte is red. For example, 0x0000FF gives
            // pure red and 0xFF0000 pure blue.
            const auto bgr = static_cast<std::uint32_t>(def->Colour);
            square.fill(QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                               static_cast<int>((bgr >> 16) & 0xFF)));
        } else {
            square.fill(Qt::transparent);
        }
        entry->setIcon(QIcon(square));
    }
}

void MainWindow::installOwnCommands() {
    using namespace cmd;
    CommandTable& t = *m_commands;
    // Update callback shared by commands that need at least one selected auction.
    const auto anySelected = [this](QAction& a) { a.setEnabled(!selectedAuctions().empty()); };
    t.setHandler(AppExit, [this] { close(); });
    // The modifiers are read when the command runs, so Ctrl, Shift or Alt held while choosing
    // Refresh widens the set of auctions it covers.
    t.setHandler(Refresh, [this] { refresh(QGuiApplication::keyboardModifiers(), false); });
    t.setHandler(RefreshPictures, [this] { refresh(QGuiApplication::keyboardModifiers(), true); });
    t.setHandler(StopAll, [this] {
        if (m_jobs) {
            // Stopping joins the running jobs, which can take a moment: the user sees why.
            ProgressWindow waiting(this, m_settings, ProgressWindow::Kind::Waiting);
            waiting.open();
            m_jobs->cancelAll();
            waiting.close();
        }
        m_model->rebuild();
    });
    t.setHandler(Delete, [this] { deleteSelected(); });
    for (int label = 0; label <= 5; ++label) {
        t.action(Label0 + label)->setCheckable(true);
        // Enabled with a selection, ticked when exactly one auction is selected and carries it.
        t.setHandler(
            Label0 + label, [this, label] { setLabelOfSelected(label); },
            [this, label](QAction& a) {
                const std::vector<core::AucItem*> selected = selectedAuctions();
                a.setEnabled(!selected.empty());
                a.setChecked(selected.size() == 1 && selected[0]->Label == label);
            });
    }
    // One checkable action per layout; its tick follows the layout the model shows.
    const std::pair<int, ListLayout> layouts[] = {{SevenLines, ListLayout::SevenLines},
                                                  {FiveLines, ListLayout::FiveLines},
                                                  {TwoLines, ListLayout::TwoLines},
                                                  {OneLine, ListLayout::OneLine}};
    for (const auto& [id, layout] : layouts) {
        t.action(id)->setCheckable(true);
        t.setHandler(
            id, [this, layout = layout] { setListLayout(layout); },
            [this, layout = layout](QAction& a) { a.setChecked(m_model->layout() == layout); });
    }
    t.setHandler(FitColumns, [this] { fitColumns(); });
    t.setHandler(ResetColumnOrder, [this] { resetColumnOrder(); });
    t.setHandler(
        OpenPages, [this] { openSelectedPages(); }, anySelected);
    t.action(StatusBar)->setCheckable(true);
    t.setHandler(
        StatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](QAction& a) { a.setChecked(statusBar()->isVisible()); });
    // Moves the keyboard focus through the window's widgets in tab order.
    t.setHandler(NextPane, [this] { focusNextChild(); });
    t.setHandler(PrevPane, [this] { focusPreviousChild(); });
}

// Selected row numbers are turned into auctions by the model; the result follows the order of
// selectedRows().
std::vector<core::AucItem*> MainWindow::selectedAuctions() const {
    std::vector<int> rows;
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        rows.push_back(row.row());
    return m_model->auctionsAt(rows);
}

// Ctrl wins over Shift and Shift over Alt: Ctrl+Shift refreshes every auction. With no modifier
// only the selection is refreshed. The wait cursor is shown for the length of the RefreshAuctions
// call.
void MainWindow::refresh(Qt::KeyboardModifiers modifiers, bool thumbnailsOnly) {
    std::vector<core::AucItem*> targets;
    if (modifiers & Qt::ControlModifier)
        targets = m_model->allAuctions();
    else if (modifiers & Qt::ShiftModifier)
        targets = m_model->unsettledAuctions();
    else if (modifiers & Qt::AltModifier)
        targets = m_model->overdueAuctions();
    else
        targets = selectedAuctions();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_doc.RefreshAuctions(targets, thumbnailsOnly);
    QApplication::restoreOverrideCursor();
}

// An empty selection only beeps; otherwise the user is asked, with No as the default, before the
// document deletes anything.
void MainWindow::deleteSelected() {
    const std::vector<core::AucItem*> selected = selectedAuctions();
    if (selected.empty()) {
        QApplication::beep();
        return;
    }
    const auto answer = MessageBox::ask(
        this, QStringLiteral("選択されているオークションを一覧から削除します。\nよろしいですか？"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) m_doc.DeleteAuctions(selected);
}

void MainWindow::setLabelOfSelected(int label) {
    const std::vector<core::AucItem*> selected = selectedAuctions();
    if (selected.empty()) return;
    // After the document changes the labels, each affected item's row is redrawn in the model.
    m_doc.setLabels(selected, label);
    for (core::AucItem* item : selected) m_model->onRedrawItem(*item);
}

// The date box has nine entries, and an entry's index is the filter value plus one: -1 (show all)
// is index 0. The clamp keeps any stored value inside 0–8. activated fires only on user choices,
// so setting the index in code does not loop back.
void MainWindow::buildFilterBoxes(QHBoxLayout* header) {
    m_dateFilter = new QComboBox(this);
    for (const core::TextId id :
         {core::TextId::ShowAll, core::TextId::HideEnded, core::TextId::HideEnded1Day,
          core::TextId::HideEnded2Days, core::TextId::HideEnded3Days, core::TextId::HideEnded4Days,
          core::TextId::HideEnded5Days, core::TextId::HideEnded6Days, core::TextId::HideEnded7Days})
        m_dateFilter->addItem(fromEngine(core::text(id)));
    m_dateFilter->setCurrentIndex(std::clamp(m_model->filters().dateFilter + 1, 0, 8));
    connect(m_dateFilter, &QComboBox::activated, this,
            [this](int index) { setDateFilter(index - 1); });
    header->addWidget(m_dateFilter);

    // A list of tick boxes: "all" first, then one entry per label in its colour.
    m_labelFilter = new QComboBox(this);
    auto* items = new QStandardItemModel(m_labelFilter);
    m_labelFilter->setModel(items);
    refillLabelFilter();
    // Clicking an entry flips its tick. Entry 0 sets every bit of the mask or clears it; any other
    // entry flips the bit 1 << (label number % 32), so label 3 flips 0x8. The ticks are then
    // redrawn from the new mask, and "all" is ticked only when every label's bit is set.
    connect(m_labelFilter, &QComboBox::activated, this, [this, items](int index) {
        QStandardItem* entry = items->item(index);
        if (!entry) return;
        const bool on = entry->checkState() != Qt::Checked;
        ListFilters filters = m_model->filters();
        if (index == 0) {
            filters.labelFilter = on ? 0xFFFFFFFFu : 0u;
        } else {
            const std::uint32_t bit =
                1u << (static_cast<std::uint32_t>(entry->data(Qt::UserRole).toInt()) % 32);
            filters.labelFilter = on ? (filters.labelFilter | bit) : (filters.labelFilter & ~bit);
        }
        bool everyOn = true;
        for (int row = 1; row < items->rowCount(); ++row) {
            QStandardItem* e = items->item(row);
            const std::uint32_t bit =
                1u << (static_cast<std::uint32_t>(e->data(Qt::UserRole).toInt()) % 32);
            const bool set = filters.labelFilter & bit;
            e->setCheckState(set ? Qt::Checked : Qt::Unchecked);
            everyOn = everyOn && set;
        }
        items->item(0)->setCheckState(everyOn ? Qt::Checked : Qt::Unchecked);
        m_model->setFilters(filters);
        filtersChanged();
    });
    header->addWidget(m_labelFilter);
}

// Rebuilds the label filter box from the document's labels and the model's current mask; each
// entry keeps its label number under Qt::UserRole for the click handler.
void MainWindow::refillLabelFilter() {
    auto* items = static_cast<QStandardItemModel*>(m_labelFilter->model());
    items->clear();
    const std::uint32_t mask = m_model->filters().labelFilter;
    auto* all = new QStandardItem(fromEngine(core::text(core::TextId::ShowEveryLabel)));
    all->setCheckable(true);
    items->appendRow(all);
    bool everyLabel = true;
    for (const core::LabelDef& label : m_doc.labels()) {
        const std::string name = core::textf(core::TextId::ShowLabel,
                                             static_cast<int>(label.Number), label.Name.c_str());
        auto* entry = new QStandardItem(fromEngine(name));
        entry->setCheckable(true);
        // The same bit rule as the click handler: label number modulo 32.
        const bool on = mask & (1u << (static_cast<std::uint32_t>(label.Number) % 32));
        everyLabel = everyLabel && on;
        entry->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        const auto bgr = static_cast<std::uint32_t>(label.Colour);
        entry->setForeground(QColor(static_cast<int>(bgr & 0xFF),
                                    static_cast<int>((bgr >> 8) & 0xFF),
                                    static_cast<int>((bgr >> 16) & 0xFF)));
        entry->setData(label.Number, Qt::UserRole);
        items->appendRow(entry);
    }
    all->setCheckState(everyLabel ? Qt::Checked : Qt::Unchecked);
}

// Also moves the combo box to the matching entry, for callers other than the box itself.
void MainWindow::setDateFilter(int dateFilter) {
    ListFilters filters = m_model->filters();
    filters.dateFilter = dateFilter;
    m_model->setFilters(filters);
    if (m_dateFilter) m_dateFilter->setCurrentIndex(std::clamp(dateFilter + 1, 0, 8));
    filtersChanged();
}

// Filters are saved as soon as they change, not only when the window is destroyed.
void MainWindow::filtersChanged() {
    m_settings.setInt("MainView", "DateFilter", m_model->filters().dateFilter);
    m_settings.setInt("MainView", "LabelFilter", static_cast<int>(m_model->filters().labelFilter));
    updateIdleText();
}

// Row height is lines per row times the font's line height plus 6: with a 16 px font and 2 lines,
// that is 38 px. Each layout has its own settings section, so widths and orders are kept per
// layout.
void MainWindow::applyColumns() {
    const int lineHeight = m_list->fontMetrics().height();
    m_list->verticalHeader()->setDefaultSectionSize(lineHeight * m_model->linesPerRow() + 6);
    const std::string section = AuctionListModel::columnSection(m_model->layout());
    const int columns = m_model->columnCount();
    bool missing = false;
    for (int c = 0; c < columns; ++c) {
        // -1 means this column has no stored width; one missing width makes fitColumns size every
        // column.
        const int width = m_settings.getInt(section, core::formatText("ColumnWidth%02d", c), -1);
        if (width < 0)
            missing = true;
        else
            m_list->setColumnWidth(c, width);
    }
    if (missing) {
        fitColumns();
        // The widths come from the rows on screen, so they are taken again once it shows.
        m_fitOnShow = !isVisible();
    }
    QHeaderView* header = m_list->horizontalHeader();
    for (int c = 0; c < columns; ++c) {
        // Each logical column is moved to its stored visual position; a position outside 0 to
        // columns-1 is ignored.
        const int position = m_settings.getInt(section, core::formatText("ColumnOrder%02d", c), c);
        if (position >= 0 && position < columns && header->visualIndex(c) != position)
            header->moveSection(header->visualIndex(c), position);
    }
}

// Sizes the columns to their contents, caps each at 360 px, then applies the fixed widths of the
// current layout: the image column, 4 extra pixels for the listed columns in the one- and two-line
// layouts, and a floor for the listed status columns.
void MainWindow::fitColumns() {
    m_list->resizeColumnsToContents();
    // A long description must not push the other columns off the screen.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_list->columnWidth(c) > 360) m_list->setColumnWidth(c, 360);
    const ListLayout layout = m_model->layout();
    const int image =
        layout == ListLayout::OneLine ? 82 : (layout == ListLayout::TwoLines ? 162 : 120);
    m_list->setColumnWidth(m_model->imageColumn(), image);
    std::vector<int> prices;
    if (layout == ListLayout::OneLine)
        prices = {12, 13, 14, 22};
    else if (layout == ListLayout::TwoLines)
        prices = {9, 10};
    for (int c : prices) m_list->setColumnWidth(c, m_list->columnWidth(c) + 4);
    // The status texts come and go: the column (and in the multi-line layouts the price cell,
    // whose last line is the bid's) is wide enough for the longest of them, whatever it shows
    // now.
    QFont bold = m_list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    using core::TextId;
    // Built from 59 and 59 so the measured text is the widest form the reserved-minutes text
    // takes.
    const std::string reserved = core::textf(TextId::ReservedMinutes, 59, 59);
    std::vector<std::string> statuses = {std::string(core::text(TextId::BidWinLimitReached)),
                                         std::string(core::text(TextId::FetchingData)),
                                         std::string(core::text(TextId::FetchingPicture)),
                                         reserved};
    if (layout == ListLayout::OneLine)
        statuses.push_back(std::string(core::text(TextId::FetchingData)) + " " + reserved);
    int needed = 0;
    for (const std::string& status : statuses)
        needed = std::max(needed, metrics.horizontalAdvance(fromEngine(status)));
    needed += 2 * AuctionListDelegate::kPadding + 8;
    std::vector<int> holders;
    if (layout == ListLayout::OneLine)
        holders = {23};
    else if (layout == ListLayout::TwoLines)
        holders = {11};
    else
        holders = {6, 7};
    for (int c : holders) m_list->setColumnWidth(c, std::max(m_list->columnWidth(c), needed));
}

// Moving each logical column c to visual index c in ascending order leaves the visual order the
// same as the logical one.
void MainWindow::resetColumnOrder() {
    QHeaderView* header = m_list->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (header->visualIndex(c) != c) header->moveSection(header->visualIndex(c), c);
}

// Writes under the current layout's section, so it must run before the model switches layout.
void MainWindow::saveColumns() {
    const std::string section = AuctionListModel::columnSection(m_model->layout());
    QHeaderView* header = m_list->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_settings.setInt(section, core::formatText("ColumnWidth%02d", c), m_list->columnWidth(c));
        m_settings.setInt(section, core::formatText("ColumnOrder%02d", c), header->visualIndex(c));
    }
}

// Switching layouts changes columns and row numbers. The selected items and the top visible item
// are kept by pointer, the columns are saved under the old layout, and the order is reset so the
// new layout's stored order is applied from the identity. The same auctions are then reselected
// and scrolled back to the top.
void MainWindow::setListLayout(ListLayout layout) {
    if (layout == m_model->layout()) return;
    m_settings.setInt("MainView", "ViewLinesPerAuction", static_cast<int>(layout));
    std::vector<core::AucItem*> selected;
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        selected.push_back(m_model->itemAt(row.row()));
    const int top = m_list->rowAt(0);
    core::AucItem* topItem = m_model->itemAt(top);
    saveColumns();
    resetColumnOrder();
    m_model->switchLayout(layout);
    applyColumns();
    QItemSelection selection;
    for (core::AucItem* item : selected) {
        const int row = m_model->rowOf(item);
        // row > 0 drops the first marker and the -1 of an item the new layout no longer shows.
        if (row > 0 && item && !item->isMarker())
            selection.select(m_model->index(row, 0),
                             m_model->index(row, m_model->columnCount() - 1));
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (topItem)
        m_list->scrollTo(m_model->index(m_model->rowOf(topItem), 0),
                         QAbstractItemView::PositionAtTop);
    m_commands->updateAll();
    updateIdleText();
}

void MainWindow::runSelectionStep() {
    // Stopping the timer means a direct call also cancels a pending timeout, so listeners are not
    // told twice.
    m_selectionTimer->stop();
    const std::vector<core::AucItem*> selected = selectedAuctions();
    for (const auto& listener : m_selectionListeners) listener(selected);
    updateIdleText();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_fitOnShow) {
        m_fitOnShow = false;
        // Deferred to the event loop, so the fit runs after the view has laid out and measured its
        // visible rows.
        QTimer::singleShot(0, this, [this] { fitColumns(); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A guard that returns false keeps the window open; the exit handler runs only if the close
    // was accepted.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_exitHandler) m_exitHandler();
}

void MainWindow::setFileDropHandler(std::function<void(const QStringList&)> handler) {
    m_fileDrop = std::move(handler);
    // Drops are accepted only while a handler is set; an empty function turns them off again.
    setAcceptDrops(static_cast<bool>(m_fileDrop));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same rule as moving, so a drag is accepted or refused from its first
    // event.
    dragMoveEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    const bool files = m_fileDrop && event->mimeData() && !localFiles(*event->mimeData()).isEmpty();
    // Only copy drops of local files are accepted; any other payload or action is refused.
    if (files && event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = event->mimeData() ? localFiles(*event->mimeData()) : QStringList();
    if (!m_fileDrop || paths.isEmpty()) {
        event->ignore();
        return;
    }
    // The drop is accepted at once, and the handler runs on the next pass of the event loop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The file manager waits for the drop to return; questions about the open list come after.
    QTimer::singleShot(0, this, [this, paths] {
        if (m_fileDrop) m_fileDrop(paths);
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) m_hoverTimer->start();
    // The hint keeps a 16 px margin on every side of the viewport.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_emptyHint->setGeometry(m_list->viewport()->rect().adjusted(16, 16, -16, -16));
    // The base handler returns false here, so every event still reaches the viewport.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::hideMarkerRows() {
    // The marker rows keep the model's order; they carry nothing to show.
    const int rows = m_model->rowCount();
    // Rows 0 and rows-1 are hidden and every other row is shown; with a single row that row is
    // both; with none, nothing happens.
    for (int row = 0; row < rows; ++row) m_list->setRowHidden(row, row == 0 || row == rows - 1);
}

void MainWindow::updateEmptyHint() {
    // The document's auctions, not the rows: a filter that hides every row is no empty list.
    m_emptyHint->setVisible(m_doc.auctions().size() == 0);
    // The geometry is set here too, since the hint may become visible before the viewport has sent
    // a resize.
    m_emptyHint->setGeometry(m_list->viewport()->rect().adjusted(16, 16, -16, -16));
}

void MainWindow::scrollToFirstOpen() {
    // The listed sort keys differ per layout; with any other key, or with no rows besides the two
    // markers, the view is left where it is.
    const int key = m_model->sortKey();
    const ListLayout layout = m_model->layout();
    const bool byEnd = layout == ListLayout::OneLine
                           ? (key == 19 || key == 20)
                           : (layout == ListLayout::TwoLines ? key == 9 : key == 6);
    if (!byEnd || m_model->rowCount() <= 2) return;
    const core::OleDate now = m_model->nowLocal();
    // To the last row first, so that the open auction ends up at the top where it can.
    m_list->scrollTo(m_model->index(m_model->rowCount() - 2, 0));
    for (int row = 1; row < m_model->rowCount() - 1; ++row) {
        if (m_model->itemAt(row)->EndTime > now) {
            m_list->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

bool MainWindow::isOpenableAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(core::cp932::toUtf8(url)), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

// Addresses that fail isOpenableAddress are skipped silently; the rest go to the page opener if
// one is set, otherwise to the desktop's default handler.
void MainWindow::openSelectedPages() {
    std::vector<int> rows;
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        rows.push_back(row.row());
    const std::vector<core::AucItem*> items = m_model->auctionsAt(rows);
    if (items.empty()) {
        QApplication::beep();
        return;
    }
    // The stored address is the page's prefix; the auction's ID completes it.
    for (const core::AucItem* item : items) {
        const std::string address = item->PageUrl + item->AuctionId;
        if (!isOpenableAddress(address)) continue;
        const QUrl url(fromEngine(address));
        if (m_pageOpener)
            m_pageOpener(url);
        else
            QDesktopServices::openUrl(url);
    }
}

void MainWindow::restorePlacement() {
    // INT32_MIN marks a missing value; a stored rectangle also needs a positive width and height,
    // or the first placement is used instead.
    const int left = m_settings.getInt("VeltoMainWindow", "PosLeft", INT32_MIN);
    const int top = m_settings.getInt("VeltoMainWindow", "PosTop", INT32_MIN);
    const int right = m_settings.getInt("VeltoMainWindow", "PosRight", INT32_MIN);
    const int bottom = m_settings.getInt("VeltoMainWindow", "PosBottom", INT32_MIN);
    if (left == INT32_MIN || top == INT32_MIN || right <= left || bottom <= top) {
        // No stored placement: centred and maximised; the normal rectangle fits the screen too,
        // for desktops that do not maximise.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(firstPlacement(screen->availableGeometry()));
        else
            resize(1100, 600);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    setGeometry(left, top, right - left, bottom - top);
    if (m_settings.getInt("VeltoMainWindow", "Maximized", 0) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// For an available area of 1920×1040, the window is 1280×900; for 800×600 it is 760×560. The
// expandedTo call keeps it at least 1×1 on a tiny screen. The result is centred in the area.
QRect MainWindow::firstPlacement(const QRect& available) {
    // Room for the window frame, which the geometry does not count.
    constexpr int kFrame = 40;
    const QSize size(std::min(1280, available.width() - kFrame),
                     std::min(900, available.height() - kFrame));
    QRect rect(QPoint(0, 0), size.expandedTo(QSize(1, 1)));
    rect.moveCenter(available.center());
    return rect;
}

void MainWindow::savePlacement() {
    // A minimised window keeps the placement stored before.
    if (isMinimized()) return;
    // When maximised, the normal geometry is saved, so the window restores to its un-maximised
    // size and the Maximized flag maximises it again.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        m_settings.setInt("VeltoMainWindow", "PosLeft", normal.left());
        m_settings.setInt("VeltoMainWindow", "PosTop", normal.top());
        m_settings.setInt("VeltoMainWindow", "PosRight", normal.left() + normal.width());
        m_settings.setInt("VeltoMainWindow", "PosBottom", normal.top() + normal.height());
    }
    m_settings.setInt("VeltoMainWindow", "Maximized", isMaximized() ? 1 : 0);
}

void MainWindow::scheduleTick() {
    // On the same second boundaries as the companion's loop, so the bids keep to their second.
    using bidding::SecondTicker;
    const auto now = m_clock->now();
    auto next = SecondTicker::nextSecondTick(now, SecondTicker::kDefaultMargin);
    // The site's time measured anew may step back a little: the second just ticked is not
    // brought again (a longer step back is followed, as the companion's loop does).
    if (m_nextTick && next <= *m_nextTick && *m_nextTick - next < std::chrono::seconds(2))
        next = *m_nextTick + std::chrono::seconds(1);
    m_nextTick = next;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    // The wait is rounded up to whole milliseconds so the timer does not fire before the boundary;
    // a boundary already past gives 0.
    m_timer->start(static_cast<int>(std::max<long long>(wait.count(), 0)));
}

void MainWindow::tick() {
    // The gate is asked once per tick; a bid step requested between ticks uses that answer.
    m_mayBid = !m_tickGate || m_tickGate();
    m_clockLabel->setText(clockText());
    bidStep();
    // The time-left cells are refreshed on every tenth tick, not every second.
    if (++m_tickCount % 10 == 0) m_model->refreshTimeLeft();
}

// The before and after hooks run on every step; the changes are cleared first, so the after hook
// gets an empty list when no bid step ran.
void MainWindow::bidStep() {
    if (m_beforeBidTick) m_beforeBidTick();
    m_tickChanges.clear();
    if (m_jobs && m_mayBid) m_jobs->bids().BidTick(&m_tickChanges);
    if (m_afterBidTick) m_afterBidTick(m_tickChanges);
}

void MainWindow::setScreenshotMode(bool on) {
    // Screenshot mode swaps the ID and clock for fixed texts, so both are redrawn at once.
    m_screenshotMode = on;
    updateLogin();
    m_clockLabel->setText(clockText());
}

void MainWindow::showSiteTime(const QString& text, const QString& tip, bool warning) {
    m_siteTimeLabel->setText(text);
    m_siteTimeLabel->setToolTip(tip);
    // A warning shows in bold red; the label stays shown after the first call.
    m_siteTimeLabel->setStyleSheet(warning ? QStringLiteral("color: #ff0000; font-weight: bold")
                                           : QString());
    m_siteTimeLabel->show();
}

QString MainWindow::siteTimeText() const {
    // isVisibleTo(this) asks whether the label would show with the window, so the text is returned
    // even while the window is hidden, and it is empty until showSiteTime has been called.
    return m_siteTimeLabel->isVisibleTo(this) ? m_siteTimeLabel->text() : QString();
}

QString MainWindow::clockText() const {
    if (m_screenshotMode) return QStringLiteral("11/11(土) 23:59:59");
    const auto tm = m_clock->nowLocal().toTm();
    // An empty text when the clock's time cannot be broken into calendar fields.
    if (!tm) return {};
    const std::string day(
        core::textPiece(core::TextId::Weekdays, static_cast<std::size_t>(tm->tm_wday)));
    // tm_mon counts from 0, hence the + 1; the weekday name is the tm_wday-th piece of the
    // Weekdays text.
    return fromEngine(core::textf(core::TextId::HistoryTimeFormat, tm->tm_mon + 1, tm->tm_mday,
                                  day.c_str(), tm->tm_hour, tm->tm_min, tm->tm_sec));
}

void MainWindow::updateIdleText() {
    // Counts selected rows that hold a real auction, leaving markers out; the selection model is
    // checked because this can run while the list is still being built.
    int selected = 0;
    if (m_list->selectionModel()) {
        for (const QModelIndex& row : m_list->selectionModel()->selectedRows()) {
            const core::AucItem* item = m_model->itemAt(row.row());
            if (item && !item->isMarker()) ++selected;
        }
    }
    m_message->setText(fromEngine(core::textf(
        core::TextId::RowsSelected, static_cast<int>(m_model->auctionCount()), selected)));
}

// Copies the document's seller and group pane texts and their highlight into the status bar.
void MainWindow::updatePanes() {
    const core::PaneText seller = m_doc.sellerPane();
    m_sellerPane->setText(fromEngine(seller.text));
    m_sellerPane->setStyleSheet(paneStyle(seller));
    const core::PaneText group = m_doc.groupPane();
    m_groupPane->setText(fromEngine(group.text));
    m_groupPane->setStyleSheet(paneStyle(group));
}

void MainWindow::updateLogin() {
    // The ID shows as not set when either the ID or the password is empty; the model still gets
    // the raw ID.
    const bool unset = m_doc.userId().empty() || m_doc.password().empty();
    m_userId->setText(m_screenshotMode ? QStringLiteral("abcdefg")
                                       : (unset ? fromEngine(core::text(core::TextId::NotSet))
                                                : fromEngine(m_doc.userId())));
    m_model->setUserId(m_doc.userId());
    const bidding::LoginStatus status = bidding::loginStatus(m_doc.loginState());
    // A failed login is underlined and shows a pointing-hand cursor, marking the button's
    // LoginStatus command as the way to read why; an alert status turns the text red.
    const bool failed = m_doc.loginState() == core::LoginPhase::Failed;
    m_loginStatus->setText(fromEngine(status.text));
    QFont font = m_loginStatus->font();
    font.setUnderline(failed);
    m_loginStatus->setFont(font);
    m_loginStatus->setStyleSheet(
        status.alert
            ? QStringLiteral("QPushButton { color: #ff0000; text-align: left; padding-left: 3px; }")
            : QStringLiteral("QPushButton { text-align: left; padding-left: 3px; }"));
    m_loginStatus->setCursor(failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Read-only views of the status-bar and header texts, as they are shown.
QString MainWindow::messagePaneText() const {
    return m_message->text();
}
QString MainWindow::communicationPaneText() const {
    return m_commPane->text();
}
QString MainWindow::groupPaneText() const {
    return m_groupPane->text();
}
QString MainWindow::sellerPaneText() const {
    return m_sellerPane->text();
}
QString MainWindow::userIdText() const {
    return m_userId->text();
}
QString MainWindow::loginStatusText() const {
    return m_loginStatus->text();
}

void MainWindow::jobCountsChanged(std::size_t running, std::size_t waiting) {
    // The pane gets one count: running plus waiting jobs.
    const core::PaneText pane =
        core::CVeltoDoc::communicationPane(static_cast<int>(running + waiting));
    m_commPane->setText(fromEngine(pane.text));
    m_commPane->setStyleSheet(paneStyle(pane));
}

// The document asks for a command (the list after an import) from inside a job's end: it runs
// once that has returned.
void MainWindow::frameCommand(int commandId) {
    QTimer::singleShot(0, this, [this, commandId] {
        // The handler is looked up again when the deferred call runs; an id with no handler is
        // dropped.
        if (m_commands->hasHandler(commandId)) m_commands->trigger(commandId);
    });
}

void MainWindow::onUpdate(const void* sender, core::UpdateHint hint,
                          const core::UpdateObject& object) {
    (void)sender;
    using core::UpdateHint;
    // The panes are refreshed on every hint; the login texts only on the listed ones.
    updatePanes();
    if (hint == UpdateHint::General || hint == UpdateHint::ContentsDeleted ||
        hint == UpdateHint::AccountChanged || hint == UpdateHint::LoginStateChanged)
        updateLogin();
    if (hint == UpdateHint::AuctionAdded) {
        // The model has taken the change already (it registered first): select the new row alone.
        core::AucItem* const* added = std::get_if<core::AucItem*>(&object);
        const int row = added && *added ? m_model->rowOf(*added) : -1;
        // row > 0 drops the first marker and the -1 of an item the model does not show.
        if (row > 0) {
            m_list->selectionModel()->select(
                m_model->index(row, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_list->scrollTo(m_model->index(row, 0));
        }
    }
}

}  // namespace sorvikan::ui
