#pragma once

// The group and seller panels, the processing-status window and the commands that show them,
// plus the seller commands of the auction list. installPanelCommands builds them all over the
// main window and takes their commands on; the panels appear when the main window first shows.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/doc_observer.h"
#include "ui/panels/seller_view.h"

namespace sorvikan::ui {

struct AppContext;
class CommandTable;
class DlgLogWindow;
class FloatingPanel;
class GroupView;
class MainWindow;
class StatusLog;

// Where a panel goes when it has no stored place (index 0 the group panel, 1 the seller panel),
// in screen coordinates: beside the header at the top right of the window, above the list, or
// over the list's left edge when that band has no room; never over the prices and the status.
QRect firstPanelSpot(MainWindow& window, int index);

class Panels : public QObject, public core::DocObserver {
public:
    Panels(CommandTable& table, MainWindow& window, AppContext& context,
           std::shared_ptr<StatusLog> log);
    ~Panels() override;

    // The panels take their stored places; done on the main window's first showing.
    void start();

    // The colour of this copy of the program (0x00RRGGBB): the group tree's gradient and the
    // seller side lists' backgrounds.
    void setInstanceColour(std::uint32_t rgb);
    // What "出品商品を取り込む(&G)" hands the seller listing addresses to, and where a listing
    // or search page dropped on a group goes (the import wizard).
    void setListingImporter(SellerView::ListingImporter importer);

    FloatingPanel& groupPanel() { return *m_groupPanel; }
    FloatingPanel& sellerPanel() { return *m_sellerPanel; }
    GroupView& groupView() { return *m_groupView; }
    SellerView& sellerView() { return *m_sellerView; }
    DlgLogWindow& logWindow() { return *m_logWindow; }
    // The log to give the engine's jobs.
    std::shared_ptr<StatusLog> statusLog() const { return m_log; }

    // The view switched pages: on the detail page the panels step aside, back on the list those
    // that were up come back.
    void followView(bool detailShown);

    // A modal box or file dialog opened (true) or the last one closed (false): meanwhile the
    // floating windows that were enabled are disabled.
    void aroundModal(bool modal);

    // The seller commands of the auction list.
    void addSellersOfSelection(bool blacklist);
    void purgeBlacklisted();

    // Puts the bid chain estimate into the status window, and logs it there when it moved
    // noticeably; once a second while the program runs.
    void refreshChainEstimate();

    // core::DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installCommands(CommandTable& table);

    MainWindow& m_window;
    AppContext& m_context;
    std::shared_ptr<StatusLog> m_log;
    GroupView* m_groupView;
    SellerView* m_sellerView;
    FloatingPanel* m_groupPanel;
    FloatingPanel* m_sellerPanel;
    DlgLogWindow* m_logWindow;
    std::vector<QPointer<QWidget>> m_disabledForModal;
    bool m_started = false;
};

// Builds the panels and the status window as children of the main window and takes on the
// commands 32801, 32802, 32820, 32840, 32845, 32844, 32838 and 32833. `log` is the status log the
// engine's jobs were given (made with StatusLog::create before the jobs); without one a log is
// made over the context's dispatcher. The panels live as long as the main window.
Panels& installPanelCommands(CommandTable& table, MainWindow& window, AppContext& context,
                             std::shared_ptr<StatusLog> log = {});

}  // namespace sorvikan::ui
