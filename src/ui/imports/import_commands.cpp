#include "ui/imports/import_commands.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include "core/velto_doc.h"
#include "tools/document_search.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/imports/DlgSearchInside.h"
#include "ui/imports/SearchProgressWindow.h"
#include "ui/main_window.h"

namespace sorvikan::ui {

namespace {

using imports::DlgSearchInside;

// Every auction row, without the head and tail marker rows.
void selectAllAuctionRows(MainWindow& window) {
    AuctionListModel& model = window.model();
    const int rows = model.rowCount();
    if (rows < 3) return;
    const QItemSelection all(model.index(1, 0), model.index(rows - 2, model.columnCount() - 1));
    window.listView().selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void searchInside(MainWindow& window, AppContext& context) {
    // A single selected row is no choice: the whole list is searched.
    if (window.selectedAuctions().size() <= 1) selectAllAuctionRows(window);
    DlgSearchInside dialog(context.settings, &window);
    if (dialog.run() != QDialog::Accepted) return;
    WaitCursor wait;
    const std::vector<core::AucItem*> items = window.selectedAuctions();
    if (items.empty()) return;
    {
        imports::SearchProgressWindow progress(&window);
        tools::searchAuctions(context.doc, items, dialog.filter(), &progress);
    }
    for (core::AucItem* item : items) context.doc.redrawItem(*item);
}

}  // namespace

void installImportCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    table.setHandler(cmd::Search, [&window, &context] { searchInside(window, context); });
}

}  // namespace sorvikan::ui
