#pragma once

// The main window: the account and clock header, the auction list and the status bar panes.
// It ticks once a second on the second, driving the bid scheduler.

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bidding/document_jobs.h"
#include "ui/auction_list_model.h"

class QAbstractButton;
class QActionGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTabWidget;
class QTimer;
class QToolBar;
class QUrl;

namespace sorvikan::core {
class Clock;
class CVeltoDoc;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class CommandTable;

class MainWindow : public QMainWindow,
                   public bidding::DocumentJobsListener,
                   public core::DocObserver {
public:
    // jobs may be none (no network: the list is shown only).
    MainWindow(core::CVeltoDoc& doc, std::shared_ptr<const core::Clock> clock,
               core::Settings& settings, bidding::DocumentJobs* jobs, QWidget* parent = nullptr);
    ~MainWindow() override;

    AuctionListModel& model() { return *m_model; }
    QTableView& listView() { return *m_list; }
    // Every command of the window; menus, buttons and accelerators act through it.
    CommandTable& commands() { return *m_commands; }
    // The view's tabs: the auction list first; the detail page adds its own.
    QTabWidget& tabs() { return *m_tabs; }
    // The main menu (menu bar) and the list's context menu, as built from the command table.
    QMenu& contextMenu() { return *m_context; }
    // The command button of a command id (in the tool bar); nullptr when it has none.
    QAbstractButton* headerButton(int commandId) const;
    QToolBar& commandBar() { return *m_toolBar; }
    // Puts a widget at the top left of the header, as tall as the header (the side browser).
    void setHeaderSideWidget(QWidget* widget);
    QWidget* headerSideWidget() const { return m_headerSide; }
    // The right edge, in screen coordinates, of what the header below the tool bar shows; the
    // band right of it down to the list holds nothing.
    int headerContentRight() const;
    QPushButton& loginStatusButton() { return *m_loginStatus; }
    // Called with the selected auctions 200 ms after the selection last changed, and after every
    // rebuild of the list.
    void addSelectionListener(std::function<void(const std::vector<core::AucItem*>&)> listener) {
        m_selectionListeners.push_back(std::move(listener));
    }
    // The pending selection step at once (tests, and commands that need it now).
    void runSelectionStep();
    // Asked before the window closes; false keeps it open (unsaved changes).
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Runs once the window has agreed to close: the end of the program, whatever other windows
    // (floating panels, the status window) are still up.
    void setExitHandler(std::function<void()> handler) { m_exitHandler = std::move(handler); }
    // Files dropped on the window from the file manager (local paths); called once the drop has
    // returned. Without a handler the window takes no files.
    void setFileDropHandler(std::function<void(const QStringList& paths)> handler);

    // Switches the list to another layout, keeping the selected auctions and the top row.
    void setListLayout(ListLayout layout);
    // Stores the layout's column widths and display order.
    void saveColumns();
    // All columns to their automatic widths; display order back to column order.
    void fitColumns();
    void resetColumnOrder();
    void setDateFilter(int dateFilter);
    // The label filter's entries again from the document's labels (after they were edited).
    void refillLabelFilter();

    // The page addresses the double click opens: http and https only, since the address comes
    // from the list file.
    static bool isOpenableAddress(const std::string& url);
    void openSelectedPages();
    // Tests see the addresses instead of a browser opening them.
    void setPageOpener(std::function<void(const QUrl&)> opener) {
        m_pageOpener = std::move(opener);
    }

    // The auctions of the selected rows, in row order.
    std::vector<core::AucItem*> selectedAuctions() const;
    // "最新情報に更新" and "画像を最新状態に更新": the selected rows; with Ctrl every row; with
    // Shift every row but the settled ones; with Alt the overdue ones.
    void refresh(Qt::KeyboardModifiers modifiers, bool thumbnailsOnly);
    // "一覧から削除" after the question; without a selection a beep.
    void deleteSelected();
    void setLabelOfSelected(int label);

    // The hint over an empty list of the ways to add auctions; shown while the document holds
    // none.
    QLabel& emptyListHint() { return *m_emptyHint; }

    // The normal rectangle of the first start (nothing stored): centred on the screen's
    // available area and inside it, frame included.
    static QRect firstPlacement(const QRect& available);

    // Fixed sample texts instead of the account and the clock, for pictures of the window.
    void setScreenshotMode(bool on);

    // One tick of the one-second timer; public so that tests drive it without waiting.
    void tick();
    // Run on each tick just before and just after the bid scheduler's step (the bid watch);
    // the second hears the bid statuses the step set.
    using BidTickChanges = std::vector<bidding::BidScheduler::BidChange>;
    void setBidTickHooks(std::function<void()> before,
                         std::function<void(const BidTickChanges&)> after) {
        m_beforeBidTick = std::move(before);
        m_afterBidTick = std::move(after);
    }
    // Run first on each tick; while it answers false the bid scheduler's step is left out
    // (the site's time is not yet known well enough to bid by).
    void setTickGate(std::function<bool()> gate) { m_tickGate = std::move(gate); }
    // The site's time beside the clock: the offset, with a warning look and tip when the
    // machine's clock is far off. Hidden until first shown.
    void showSiteTime(const QString& text, const QString& tip, bool warning);
    // Texts of the header and the status panes, as shown.
    QString clockText() const;
    QString siteTimeText() const;
    QString messagePaneText() const;
    QString communicationPaneText() const;
    QString groupPaneText() const;
    QString sellerPaneText() const;
    QString userIdText() const;
    QString loginStatusText() const;

    // DocumentJobsListener
    void jobCountsChanged(std::size_t running, std::size_t waiting) override;
    void frameCommand(int commandId) override;

    // DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void scheduleTick();
    // The bid scheduler's step with the bid watch's hooks around it: each tick, and at once
    // when the scheduler asks (setStepRequest).
    void bidStep();
    void updateIdleText();
    void updatePanes();
    void updateLogin();
    void readLayout();
    void applyColumns();
    void buildMenus();
    void installOwnCommands();
    void buildButtons();
    void tidyOnShow(QMenu* menu);
    void updateLabelEntries();
    void buildFilterBoxes(QHBoxLayout* header);
    void filtersChanged();
    void hideMarkerRows();
    void updateEmptyHint();
    void scrollToFirstOpen();
    void restorePlacement();
    void savePlacement();

    core::CVeltoDoc& m_doc;
    std::shared_ptr<const core::Clock> m_clock;
    core::Settings& m_settings;
    bidding::DocumentJobs* m_jobs;
    std::unique_ptr<AuctionListModel> m_model;
    QTableView* m_list = nullptr;
    QLabel* m_userId = nullptr;
    QPushButton* m_loginStatus = nullptr;
    QLabel* m_siteTimeLabel = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_headerSide = nullptr;
    std::map<int, QAbstractButton*> m_buttons;
    std::function<bool()> m_closeGuard;
    std::function<void()> m_exitHandler;
    std::function<void(const QStringList&)> m_fileDrop;
    bool m_fitOnShow = false;
    std::function<void(const QUrl&)> m_pageOpener;
    QTimer* m_selectionTimer = nullptr;
    std::vector<std::function<void(const std::vector<core::AucItem*>&)>> m_selectionListeners;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_emptyHint = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_sellerPane = nullptr;
    QLabel* m_groupPane = nullptr;
    QLabel* m_commPane = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_hoverTimer = nullptr;
    QComboBox* m_dateFilter = nullptr;
    QComboBox* m_labelFilter = nullptr;
    CommandTable* m_commands = nullptr;
    QTabWidget* m_tabs = nullptr;
    QMenu* m_context = nullptr;
    int m_tickCount = 0;
    std::function<bool()> m_tickGate;
    // What the gate said at the last tick.
    bool m_mayBid = false;
    // The moment the one-second timer was last set for.
    std::optional<core::Clock::TimePoint> m_nextTick;
    std::function<void()> m_beforeBidTick;
    std::function<void(const BidTickChanges&)> m_afterBidTick;
    // Kept between ticks so that a tick allocates nothing.
    BidTickChanges m_tickChanges;
    bool m_screenshotMode = false;
};

}  // namespace sorvikan::ui
