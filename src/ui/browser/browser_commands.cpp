/*
 * Inserts the browser pane as the main window's second tab and keeps it in step with the list.
 * Switching to that tab, or changing the selection while it is shown, loads the single selected
 * auction, or the start page otherwise. A shared int holds the current tab, so the destroyed
 * handler can still store it after this function returns. The list and detail commands switch tabs
 * and keep their check marks in line with the current tab.
 */
#include "ui/browser/browser_commands.h"

#include <QAction>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QWebEngineView>
#include <memory>

#include "core/settings.h"
#include "ui/app_context.h"
#include "ui/browser/browser_pane.h"
#include "ui/browser/violation_commands.h"
#include "ui/browser/web_settings.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/main_window.h"

namespace sorvikan::ui {

namespace {

constexpr int kListTab = 0;
constexpr int kDetailTab = 1;

// The detail browser follows the list while it is the current tab.
void showSelection(MainWindow& window, BrowserPane& pane) {
    const std::vector<core::AucItem*> selected = window.selectedAuctions();
    pane.showAuction(selected.size() == 1 ? selected.front() : nullptr);
}

}  // namespace

// Finds the pane by type rather than by index, so it is found at whatever position it sits.
BrowserPane* detailPane(MainWindow& window) {
    QTabWidget& tabs = window.tabs();
    for (int i = 0; i < tabs.count(); ++i)
        if (auto* pane = dynamic_cast<BrowserPane*>(tabs.widget(i))) return pane;
    return nullptr;
}

void installBrowserCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    prepareWebEngine(context.site);
    auto* pane = new BrowserPane(context.doc, context.site, context.tempFolder);
    QTabWidget& tabs = window.tabs();
    tabs.insertTab(kDetailTab, pane, QStringLiteral("オークション内容"));

    core::Settings& settings = context.settings;
    const int stored = settings.getInt("MainView", "IxCurTab", kDetailTab);
    // Any stored value other than the list tab, such as 5 or a missing entry, falls back to the
    // detail tab.
    auto current = std::make_shared<int>(stored == kListTab ? kListTab : kDetailTab);
    tabs.setCurrentIndex(*current);

    QObject::connect(&tabs, &QTabWidget::currentChanged, pane, [&window, pane, current](int index) {
        *current = index == kDetailTab ? kDetailTab : kListTab;
        if (index != kDetailTab) return;
        // With Ctrl held the page shown before stays.
        if (!(pane->keyboardModifiers() & Qt::ControlModifier)) showSelection(window, *pane);
        pane->refreshZoomLabel();
        pane->view().setFocus();
    });
    QObject::connect(window.listView().selectionModel(), &QItemSelectionModel::selectionChanged,
                     pane, [&window, &tabs, pane] {
                         if (tabs.currentWidget() == pane) showSelection(window, *pane);
                     });
    // The tab widget goes with the window; the choice is stored as it goes.
    QObject::connect(pane, &QObject::destroyed,
                     [&settings, current] { settings.setInt("MainView", "IxCurTab", *current); });
    // The tab was chosen above before this handler was connected, so no signal loaded the first
    // page; it is loaded here.
    if (tabs.currentWidget() == pane) showSelection(window, *pane);

    for (const auto& [id, tab] :
         {std::pair{cmd::ShowList, kListTab}, std::pair{cmd::ShowDetail, kDetailTab}}) {
        // Each handler switches only when needed; each updater checks the action whose tab is
        // current.
        table.action(id)->setCheckable(true);
        table.setHandler(
            id,
            [&tabs, tab = tab] {
                if (tabs.currentIndex() != tab) tabs.setCurrentIndex(tab);
            },
            [&tabs, tab = tab](QAction& a) { a.setChecked(tabs.currentIndex() == tab); });
    }

    installViolationCommands(table, window, context);
}

}  // namespace sorvikan::ui
