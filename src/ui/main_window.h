#pragma once

// The main window: the account and clock header, the auction list and the status bar panes.
// It ticks once a second on the second, driving the bid scheduler.

#include <QMainWindow>
#include <functional>
#include <memory>

#include "bidding/document_jobs.h"
#include "ui/auction_list_model.h"

class QActionGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTableView;
class QTabWidget;
class QTimer;

namespace sorvikan::core {
class Clock;
class CVeltoDoc;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class CommandTable;

class MainWindow : public QMainWindow, public bidding::DocumentJobsListener, public core::DocObserver {
public:
    // jobs may be none (no network: the list is shown only).
    MainWindow(core::CVeltoDoc& doc, std::shared_ptr<const core::Clock> clock, core::Settings& settings,
               bidding::DocumentJobs* jobs, QWidget* parent = nullptr);
    ~MainWindow() override;

    AuctionListModel& model() { return *m_model; }
    QTableView& listView() { return *m_list; }
    // Every command of the window; menus, buttons and accelerators act through it.
    CommandTable& commands() { return *m_commands; }
    // The view's tabs: the auction list first; the detail page adds its own.
    QTabWidget& tabs() { return *m_tabs; }
    // The main menu (menu bar) and the list's context menu, as built from the command table.
    QMenu& contextMenu() { return *m_context; }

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

    // What "上書き保存" does; false when the file could not be written (the handler tells why).
    void setSaveHandler(std::function<bool()> save) { m_save = std::move(save); }

    // The auctions of the selected rows, in row order.
    std::vector<core::AucItem*> selectedAuctions() const;
    // "最新情報に更新" and "画像を最新状態に更新": the selected rows; with Ctrl every row; with
    // Shift every row but the settled ones; with Alt the overdue ones.
    void refresh(Qt::KeyboardModifiers modifiers, bool thumbnailsOnly);
    // "一覧から削除" after the question; without a selection a beep.
    void deleteSelected();
    void setLabelOfSelected(int label);

    // Fixed sample texts instead of the account and the clock, for pictures of the window.
    void setScreenshotMode(bool on);

    // One tick of the one-second timer; public so that tests drive it without waiting.
    void tick();
    // Texts of the header and the status panes, as shown.
    QString clockText() const;
    QString messagePaneText() const;
    QString communicationPaneText() const;
    QString groupPaneText() const;
    QString sellerPaneText() const;
    QString userIdText() const;
    QString loginStatusText() const;

    // DocumentJobsListener
    void jobCountsChanged(std::size_t running, std::size_t waiting) override;
    void loginStateChanged() override;

    // DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint, const core::UpdateObject& object) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleTick();
    void updateIdleText();
    void updatePanes();
    void updateLogin();
    void readLayout();
    void applyColumns();
    void buildMenus();
    void installOwnCommands();
    void tidyOnShow(QMenu* menu);
    void updateLabelEntries();
    void buildFilterBoxes(QHBoxLayout* header);
    void filtersChanged();
    void hideMarkerRows();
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
    QLabel* m_loginStatus = nullptr;
    QLabel* m_clockLabel = nullptr;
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
    bool m_screenshotMode = false;
    std::function<bool()> m_save;
};

}  // namespace sorvikan::ui
