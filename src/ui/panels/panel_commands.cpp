/*
 * Builds the group and seller floating panels and the status log window around the main window,
 * places them, and wires them to the command table, the document and the window's events. Panels
 * is parented to the window; its constructor registers it as document observer, window event
 * filter and owner of the message boxes' modal hook, and its destructor undoes each of these. The
 * panels start on the window's first show, follow its minimising and its tab changes, and are
 * disabled while a modal box is open. When bidding jobs exist, a one-second timer feeds the chain
 * estimate into the log window.
 */
#include "ui/panels/panel_commands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "bidding/document_jobs.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/activity_log.h"
#include "site/chain_estimate.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/panels/dlg_log_window.h"
#include "ui/panels/floating_panel.h"
#include "ui/panels/group_view.h"
#include "ui/panels/hover_activation.h"
#include "ui/panels/status_log.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// The panels the boxes' hook speaks to: the last made, while it lives.
Panels*& modalOwner() {
    static Panels* owner = nullptr;
    return owner;
}

}  // namespace

// Worked example: a client 1200 wide at left 0 with the header content ending at 500 gives free =
// 1200 - 500 - 12 = 688 and width = min(300, 344) = 300. If that reaches twice kMinWidth, index 0
// spans 896 to 1196 and index 1 spans 592 to 892.
QRect firstPanelSpot(MainWindow& window, int index) {
    // The list's right-hand columns carry the prices and the status: the panels stay off them.
    // They go side by side (the group panel at the edge) into the empty band right of the
    // header, below the tool bar and above the list; where the band is too narrow, over the
    // list's left edge.
    constexpr int kGap = 4;
    // Narrower than the columns every layout starts with, before its prices.
    constexpr int kLeftColumnsWidth = 240;
    const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QToolBar& bar = window.commandBar();
    // The band's top is the tool bar's bottom edge when the bar is visible, otherwise its top
    // edge.
    const int top = bar.mapToGlobal(QPoint(0, bar.isVisible() ? bar.height() : 0)).y();
    // The tab strip's right part is empty too; the list proper starts below it.
    const QWidget* page = window.tabs().currentWidget() ? window.tabs().currentWidget()
                                                        : static_cast<QWidget*>(&window.tabs());
    const int listTop = page->mapToGlobal(QPoint(0, 0)).y();
    // The band is never shorter than a panel's minimum height, even when the list starts higher.
    const int height = std::max(FloatingPanel::kMinHeight, listTop - top);
    const int free = client.left() + client.width() - window.headerContentRight() - 3 * kGap;
    const int width = std::min(300, free / 2);
    if (width >= 2 * FloatingPanel::kMinWidth) {
        // Each index steps one width plus a gap leftwards from the right edge, so index 0, the
        // group panel, sits at the edge.
        const int right = client.left() + client.width() - kGap - index * (width + kGap);
        return QRect(right - width, top, width, height);
    }
    // Over the list's left-hand columns (the ID, the seller, the picture), one above the other.
    const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
    // The fallback stacks two halves: a page 600 high gives half = (600 - 4) / 2 = 298, and index
    // 1 starts 302 below the page's top.
    const int half = std::max(FloatingPanel::kMinHeight, (area.height() - kGap) / 2);
    return QRect(area.left() + kGap, area.top() + index * (half + kGap), kLeftColumnsWidth, half);
}

Panels::Panels(CommandTable& table, MainWindow& window, AppContext& context,
               std::shared_ptr<StatusLog> log)
    : QObject(&window), m_window(window), m_context(context), m_log(std::move(log)) {
    // A log is created only when none was passed and a dispatcher exists, so m_log may stay null;
    // refreshChainEstimate checks for that.
    if (!m_log && context.dispatcher) m_log = StatusLog::create(*context.dispatcher, context.clock);
    m_groupView = new GroupView(context.doc, context.settings, context.site);
    m_sellerView = new SellerView(context.doc, context.settings, context.site);
    core::CVeltoDoc& doc = context.doc;
    // The title callbacks hold doc and window by reference, so both must outlive the panels.
    FloatingPanel::Style groupStyle{
        "VeltoGroupWindow",
        uiText(core::TextId::GroupHeading),
        QColor(0, 0, 128),
        QColor(0, 128, 255),
        [&doc] { return fromEngine(doc.groupPane().text); },
        [&window](const QRect&) { return firstPanelSpot(window, 0); },
    };
    FloatingPanel::Style sellerStyle{
        "VeltoPersonWindow",
        uiText(core::TextId::SellerHeading),
        QColor(0, 64, 0),
        QColor(192, 255, 129),
        [&doc] { return fromEngine(doc.sellerPane().text); },
        [&window](const QRect&) { return firstPanelSpot(window, 1); },
    };
    m_groupPanel = new FloatingPanel(context.settings, std::move(groupStyle), m_groupView, &window);
    m_sellerPanel =
        new FloatingPanel(context.settings, std::move(sellerStyle), m_sellerView, &window);
    // Only these two panels take part in hover focus; the log window is not entered.
    HoverActivation::enterWindow(m_groupPanel);
    HoverActivation::enterWindow(m_sellerPanel);
    HoverActivation::attach(&m_groupView->tree());
    // The seller view has three lists, and each gets hover activation of its own.
    for (int tab = 0; tab < 3; ++tab) HoverActivation::attach(&m_sellerView->list(tab));
    m_logWindow = new DlgLogWindow(context.settings, m_log, &window);
    if (context.jobs) {
        auto* estimateTimer = new QTimer(this);
        connect(estimateTimer, &QTimer::timeout, this, [this] { refreshChainEstimate(); });
        estimateTimer->start(1000);
        // Run once at once, so the estimate line shows before the first tick.
        refreshChainEstimate();
    }
    doc.addObserver(this);
    installCommands(table);
    window.installEventFilter(this);
    // The list is the first tab; any other is the detail page.
    connect(&window.tabs(), &QTabWidget::currentChanged, this,
            [this](int index) { followView(index > 0); });
    // Applies the current tab now, since the signal covers only later changes.
    followView(window.tabs().currentIndex() > 0);
    // The most recently built Panels becomes the hook's target. The hook reads modalOwner instead
    // of capturing this, so the destructor can clear it.
    modalOwner() = this;
    MessageBox::setAroundModal([](bool modal) {
        if (modalOwner()) modalOwner()->aroundModal(modal);
    });
    if (window.isVisible()) start();
}

Panels::~Panels() {
    // Only the current owner clears the hook, so destroying an older instance later leaves a newer
    // one's hook in place.
    if (modalOwner() == this) {
        modalOwner() = nullptr;
        MessageBox::setAroundModal({});
    }
    m_context.doc.removeObserver(this);
    m_window.removeEventFilter(this);
    HoverActivation::leaveWindow(m_groupPanel);
    HoverActivation::leaveWindow(m_sellerPanel);
}

void Panels::start() {
    // Called from the constructor when the window is already visible and again on every Show
    // event; the flag makes it run only once.
    if (m_started) return;
    m_started = true;
    m_groupPanel->start();
    m_sellerPanel->start();
    if (m_logWindow->storedShown()) m_logWindow->show();
}

void Panels::refreshChainEstimate() {
    if (!m_context.jobs) return;
    bidding::BidScheduler& bids = m_context.jobs->bids();
    site::ChainEstimate& estimate = bids.chainEstimate();
    m_logWindow->setChainEstimate(
        fromEngine(site::estimateLine(estimate, bids.jobSetup().site.itemPageHost())));
    // The loop drains every pending change even when there is no log or it is disabled, so
    // discarded changes do not pile up.
    while (auto change = estimate.takeNoticeableChange()) {
        if (!m_log || !m_log->isEnabled()) continue;
        const std::string lead = site::leadText(change->lead);
        m_log->append(net::activityLine(
            m_log->localNow(), {},
            core::textf(core::TextId::ChainEstimateLine, lead.c_str(), change->host.c_str()),
            false));
    }
}

void Panels::aroundModal(bool modal) {
    if (modal) {
        m_disabledForModal.clear();
        for (QWidget* floating :
             {static_cast<QWidget*>(m_groupPanel), static_cast<QWidget*>(m_sellerPanel),
              static_cast<QWidget*>(m_logWindow)}) {
            // Only panels that were enabled are recorded, so closing the box re-enables exactly
            // those, and a panel disabled for another reason stays disabled.
            if (!floating->isEnabled()) continue;
            floating->setEnabled(false);
            m_disabledForModal.emplace_back(floating);
        }
        return;
    }
    for (const QPointer<QWidget>& floating : m_disabledForModal) {
        // QPointer skips any panel destroyed while the box was open.
        if (floating) floating->setEnabled(true);
    }
    m_disabledForModal.clear();
}

void Panels::followView(bool detailShown) {
    m_groupPanel->followView(detailShown);
    m_sellerPanel->followView(detailShown);
}

void Panels::setInstanceColour(std::uint32_t rgb) {
    // The value is read as a QRgb, and QColor takes it as fully opaque, so 0x00FF0000 gives solid
    // red.
    const QColor colour(static_cast<QRgb>(rgb));
    m_groupView->setInstanceColour(colour);
    m_sellerView->setInstanceColour(colour);
}

void Panels::setListingImporter(SellerView::ListingImporter importer) {
    // The group view gets a copy and the seller view takes the original, which is why the move
    // comes last.
    m_groupView->setListingImporter(importer);
    m_sellerView->setListingImporter(std::move(importer));
}

void Panels::installCommands(CommandTable& table) {
    using namespace cmd;
    const std::pair<int, FloatingPanel*> panels[] = {{GroupWindow, m_groupPanel},
                                                     {SellerWindow, m_sellerPanel}};
    for (const auto& [id, panel] : panels) {
        // The second handler sets the checked state from the panel's visibility.
        table.action(id)->setCheckable(true);
        table.setHandler(
            id, [panel = panel] { panel->toggle(); },
            [panel = panel](QAction& a) { a.setChecked(panel->isPanelVisible()); });
    }
    table.action(StatusWindow)->setCheckable(true);
    table.setHandler(
        StatusWindow, [this] { m_logWindow->toggle(); },
        [this](QAction& a) { a.setChecked(m_logWindow->isVisible()); });
    // SellerInternal2 shows the favourites tab and SellerInternal1 the blacklist tab;
    // addSellersOfSelection triggers them.
    table.setHandler(SellerInternal2, [this] { m_sellerView->showTab(SellerView::FavouritesTab); });
    table.setHandler(SellerInternal1, [this] { m_sellerView->showTab(SellerView::BlacklistTab); });
    table.setHandler(Favourite, [this] { addSellersOfSelection(false); });
    table.setHandler(Blacklist, [this] { addSellersOfSelection(true); });
    table.setHandler(PurgeBlacklisted, [this] { purgeBlacklisted(); });
}

void Panels::addSellersOfSelection(bool blacklist) {
    const std::vector<core::AucItem*> selected = m_window.selectedAuctions();
    // With nothing selected, the user is told so and nothing changes.
    if (selected.empty()) {
        MessageBox::inform(&m_window, uiText(blacklist ? core::TextId::SelectForBlacklist
                                                       : core::TextId::SelectForFavourites));
        return;
    }
    const core::PersonListKind kind =
        blacklist ? core::PersonListKind::Blacklist : core::PersonListKind::Favourites;
    m_context.doc.addSellersOfAuctions(kind, selected);
    // Adding tells no view; the side list is filled again here and shown.
    const int tab = blacklist ? SellerView::BlacklistTab : SellerView::FavouritesTab;
    m_sellerView->fill(m_sellerView->list(tab));
    // Triggering the command runs the tab handler installed above, which brings the refilled tab
    // to the front.
    m_window.commands().trigger(blacklist ? cmd::SellerInternal1 : cmd::SellerInternal2);
    if (blacklist) {
        std::vector<std::string> ids;
        for (const core::AucItem* item : selected) ids.push_back(item->SellerId.key());
        // Only for the blacklist are the affected sellers' auctions redrawn; an id repeats when
        // several selected auctions share a seller.
        m_sellerView->redrawAuctionsOf(ids);
    }
}

void Panels::purgeBlacklisted() {
    const QString question = uiText(core::TextId::PurgeBlacklistedQuestion);
    // Any answer other than Yes, including closing the box, cancels.
    if (MessageBox::ask(&m_window, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    m_context.doc.DeleteBlacklisted(nullptr);
}

void Panels::onUpdate(const void* sender, core::UpdateHint hint, const core::UpdateObject& object) {
    (void)sender;
    (void)hint;
    (void)object;
    // A folded bar shows the group or the seller the list is filtered by.
    if (m_groupPanel->isFolded()) m_groupPanel->update();
    if (m_sellerPanel->isFolded()) m_sellerPanel->update();
}

bool Panels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        if (event->type() == QEvent::Show) {
            start();
        } else if (event->type() == QEvent::WindowStateChange && m_started) {
            const bool minimised = m_window.isMinimized();
            m_groupPanel->followOwner(minimised);
            m_sellerPanel->followOwner(minimised);
        }
    }
    // Events are never consumed here.
    return QObject::eventFilter(watched, event);
}

Panels& installPanelCommands(CommandTable& table, MainWindow& window, AppContext& context,
                             std::shared_ptr<StatusLog> log) {
    // Allocated with the window as its QObject parent, so the window deletes it; the caller gets a
    // reference, not ownership.
    return *new Panels(table, window, context, std::move(log));
}

}  // namespace sorvikan::ui
