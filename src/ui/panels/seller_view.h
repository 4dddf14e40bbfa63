#pragma once

// The document's three seller lists on three tabs: every seller met in the auction list, the
// favourites and the blacklist. Choosing sellers on the first tab makes the auction list show
// only their auctions. The buttons edit comments, take sellers off the favourites or the
// blacklist and tidy the main list; "その他" offers the sellers' pages and the import of their
// listings.

#include <QColor>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/doc_observer.h"
#include "core/site_config.h"
#include "ui/dnd/drag_data.h"

class QMenu;
class QPushButton;
class QTabBar;
class QTimer;

namespace sorvikan::core {
class CVeltoDoc;
class Person;
class PersonList;
class Settings;
enum class PersonListKind;
}  // namespace sorvikan::core

namespace sorvikan::ui {

// Sort keys are the column number + 1, negative for descending. Equal values fall back to the
// seller ID; `openCount` is the main list's "未決" column (for the side lists, AccountState
// sorts there instead).
int compareSellers(const core::Person& a, const core::Person& b, int key, bool mainList);
// Auctions of the seller in the list that have not ended.
int openAuctionCount(const core::Person& person);

class SellerList : public QTreeWidget {
public:
    SellerList(core::PersonListKind kind, std::string section, QWidget* parent = nullptr);
    core::PersonListKind kind() const { return m_kind; }
    const std::string& section() const { return m_section; }
    int sortKey() const { return m_sortKey; }
    void setSortKey(int key) { m_sortKey = key; }
    bool isMain() const;
    // Rows with a seller, in row order; the "[全て] " row has an empty ID.
    std::string idOf(const QTreeWidgetItem* item) const;
    std::vector<std::string> selectedIds() const;
    // The row of a seller; nullptr for none and for the empty ID.
    QTreeWidgetItem* rowOf(const std::string& sellerId) const;

    int m_lock = 0;
    bool m_layoutLoaded = false;
    bool m_layoutStored = false;
    // A drag begun on the rows.
    std::function<void()> dragStarted;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    core::PersonListKind m_kind;
    std::string m_section;
    int m_sortKey = 1;
};

class SellerView : public QWidget, public core::DocObserver {
public:
    enum Tab { MainTab = 0, FavouritesTab = 1, BlacklistTab = 2 };
    // Import of auctions from seller listing addresses (engine text).
    using ListingImporter = std::function<void(const std::vector<std::string>& listingUrls)>;

    SellerView(core::CVeltoDoc& doc, core::Settings& settings, core::SiteConfig site,
               QWidget* parent = nullptr);
    ~SellerView() override;

    void setInstanceColour(const QColor& colour);
    void setListingImporter(ListingImporter importer) { m_importer = std::move(importer); }
    // Test seam: where page addresses go instead of the desktop's browser.
    static void setUrlOpener(std::function<void(const QUrl&)> opener);

    int currentTab() const;
    void showTab(int tab);
    SellerList& list(int tab) { return *m_lists[static_cast<std::size_t>(tab)]; }
    SellerList& shownList() { return list(currentTab()); }

    // Fills one list from its document list, then sorts it.
    void fill(SellerList& list);
    void fillAll();
    // A header click.
    void sortByColumn(SellerList& list, int column);
    void sort(SellerList& list);
    // What the 10 ms timer does after the selection changed.
    void applySelection();
    // The texts of one row: ID (with the count on the main list), rating, open count or
    // account state, comment.
    QStringList rowTexts(const SellerList& list, const core::Person* person) const;

    // The buttons and menu 103; public so that the tests press them.
    void editComment();
    void removeSelected();
    void tidy();
    void openRatingPage();
    void openListingPage();
    void refreshShownList();
    void importListings();

    QPushButton& commentButton() { return *m_comment; }
    QPushButton& deleteButton() { return *m_delete; }
    QPushButton& tidyButton() { return *m_tidy; }
    QPushButton& moreButton() { return *m_more; }
    QMenu& menu() { return *m_menu; }
    QTabBar& tabBar() { return *m_tabs; }
    // The tab a drag over the tab bar is on now; -1 when none.
    int dragTab() const { return m_dragTab; }
    QTimer& selectionTimer() { return *m_selectionTimer; }

    void updateButtons();
    // Redraws the auction list's rows of these sellers (after the blacklist changed).
    void redrawAuctionsOf(const std::vector<std::string>& sellerIds);

    // A dropped address or text on the favourites or blacklist tab: the seller it names joins
    // that list. Nothing on the main tab.
    void dropAddress(int tab, const QString& text);
    // Dropped sellers data, or auctions data whose sellers join the list; data that is not ours
    // changes nothing. Nothing on the main tab.
    void dropSellers(int tab, const QByteArray& data);
    void dropAuctions(int tab, const QByteArray& data);
    // What the list of a tab takes: sellers (which may be moved), auctions, an address, text.
    DropTarget dropTarget(int tab) const;

    // Runs a drag to its end and returns the action the drop took; by default a QDrag. Tests
    // drop the data where they like instead.
    using DragRunner =
        std::function<Qt::DropAction(std::unique_ptr<QMimeData> data, Qt::DropActions allowed)>;
    void setDragRunner(DragRunner runner) { m_runner = std::move(runner); }
    // Drags the selected sellers of a tab's list (copy only from the main list); after a move
    // to any other list the sellers leave the source list. IgnoreAction when none is selected.
    Qt::DropAction dragSelected(int tab);
    std::unique_ptr<QMimeData> dragData(int tab, const std::vector<std::string>& sellerIds);

    // core::DocObserver
    void onUpdate(const void* sender, core::UpdateHint hint,
                  const core::UpdateObject& object) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tab a drop at this place of a drop target goes to; -1 for none.
    int dropTab(QObject* target, const QPoint& at) const;
    // The action for a drag or drop over a drop target; IgnoreAction when refused there.
    Qt::DropAction dropActionAt(QObject* target, const class QDropEvent& event) const;
    void takeDrop(int tab, const QMimeData& data);
    // Marks the tab a drag is over (-1: none).
    void highlightDragTab(int tab);
    void sideListChanged(int tab, const std::vector<std::string>& sellerIds);
    core::PersonList& personList(const SellerList& list) const;
    void writeRow(SellerList& list, QTreeWidgetItem* item, const core::Person* person);
    void rewriteAll();
    void rewritePerson(const core::Person& person);
    void loadLayout(SellerList& list);
    void storeLayout(SellerList& list);
    void fitColumns(SellerList& list);
    std::string focusedSeller();
    void openPage(const std::string& url);

    core::CVeltoDoc& m_doc;
    core::Settings& m_settings;
    core::SiteConfig m_site;
    QTabBar* m_tabs;
    std::array<SellerList*, 3> m_lists{};
    QPushButton* m_comment;
    QPushButton* m_delete;
    QPushButton* m_tidy;
    QPushButton* m_more;
    QMenu* m_menu;
    QTimer* m_selectionTimer;
    ListingImporter m_importer;
    DragRunner m_runner;
    int m_dragTab = -1;
};

}  // namespace sorvikan::ui
