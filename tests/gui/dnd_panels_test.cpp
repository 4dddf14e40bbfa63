/*
 * Tests drag and drop on the side panels: the group tree, and the seller lists with their tab bar.
 * DndPanelsTest joins gtest with PanelFixture, whose document the tests fill through add before
 * showAll opens and shows the window. foreignAuctions and foreignSellers write the drag formats
 * directly and mark the data with a process id one above this one's, so it reads as coming from
 * another copy of the program. dropAt sends enter, move and drop, because these targets answer on
 * the move event according to the group or tab under the point. Data from another copy is taken in
 * only after events have been processed, so the checks come after processEvents.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTableView>

#include "core/drag_formats.h"
#include "core/group.h"
#include "core/person.h"
#include "panel_test_fixture.h"
#include "ui/dnd/drag_data.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/panels/group_view.h"
#include "ui/panels/seller_view.h"

using namespace sorvikan;
using ui::mimeFormat;
using ui::SellerView;

namespace {

// Group key the tests use for the exclusion group; the tree labels this group with a display name
// of its own, as checked below.
constexpr const char* kExclusion = "__DEF_IGNORE__";
constexpr Qt::DropActions kCopyOrMove = Qt::CopyAction | Qt::MoveAction;

// Ends a drag that was not dropped, as the platform does when the cursor leaves; the
// application forgets the target the drag entered.
void leave(QWidget* target) {
    QDragLeaveEvent left;
    QApplication::sendEvent(target, &left);
}

// Drags data over a target to a point and drops it there as the platform would: the action the
// target took, IgnoreAction when it refused.
Qt::DropAction dropAt(QWidget* target, QPoint at, const QMimeData& data,
                      Qt::KeyboardModifiers modifiers = {}, Qt::DropActions allowed = kCopyOrMove) {
    QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(at, allowed, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    // A refused move is followed by a leave, so the target drops any drag state, such as a marked
    // tab, before the helper returns.
    if (!move.isAccepted()) {
        leave(target);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(at), allowed, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void setMarker(QMimeData& data, const core::DragSourceMarker& marker) {
    const std::string bytes = core::encodeDragSource(marker);
    data.setData(mimeFormat(core::drag_format::kSourceMarkerName),
                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray bytesOf(const std::string& s) {
    // Copies by length, so zero bytes inside the string are kept.
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Auctions as another running copy of the program would offer them.
std::unique_ptr<QMimeData> foreignAuctions(
    const std::vector<std::pair<std::string, std::string>>& idsAndSellers,
    const std::string& sourceGroup = {}) {
    // items owns the auctions only for this call. view points into it, and the data is written
    // while they still exist.
    std::vector<std::unique_ptr<core::AucItem>> items;
    std::vector<const core::AucItem*> view;
    for (const auto& [id, seller] : idsAndSellers) {
        items.push_back(std::make_unique<core::AucItem>(core::AucItemCreation{id, 0, "", seller},
                                                        nullptr, nullptr));
        view.push_back(items.back().get());
    }
    auto data = std::make_unique<QMimeData>();
    // A process id one above this one's, so the data counts as another copy's.
    setMarker(*data, core::DragSourceMarker{ui::processId() + 1, 1, {}});
    data->setData(mimeFormat(core::drag_format::kAuctionsName),
                  bytesOf(core::writeAuctionsData(view, sourceGroup)));
    return data;
}

std::unique_ptr<QMimeData> foreignSellers(
    const std::vector<std::pair<std::string, std::string>>& idsAndComments) {
    std::vector<std::unique_ptr<core::Person>> persons;
    std::vector<const core::Person*> view;
    for (const auto& [id, comment] : idsAndComments) {
        // Each seller gets the given id and comment; an id may be empty, as one test relies on.
        persons.push_back(std::make_unique<core::Person>(id));
        persons.back()->PersonComment = comment;
        view.push_back(persons.back().get());
    }
    auto data = std::make_unique<QMimeData>();
    setMarker(*data, core::DragSourceMarker{ui::processId() + 1, 1, {}});
    data->setData(mimeFormat(core::drag_format::kSellersName),
                  bytesOf(core::writeSellersData(view)));
    return data;
}

class DndPanelsTest : public ::testing::Test, public test::PanelFixture {
protected:
    void showAll() {
        // The window is opened, shown and given a pass of events so the tree and the tabs have
        // geometry before any point is computed.
        open();
        m_window->show();
        QApplication::processEvents();
    }
    ui::GroupView& groups() { return m_panels->groupView(); }
    SellerView& sellers() { return m_panels->sellerView(); }
    QWidget* tree() { return groups().tree().viewport(); }
    // With no group given, the point is the root item's centre, which the cases below call all
    // groups.
    QPoint groupAt(const std::optional<std::string>& group) {
        QTreeWidgetItem* item = group ? groups().itemOf(*group) : groups().rootItem();
        return groups().tree().visualItemRect(item).center();
    }
    // The key of the group the auction is in, used to check where a drop put it.
    std::string groupOf(const std::string& id) { return m_doc.findAuction(id)->GroupName.key(); }
    std::vector<std::string> idsOf(core::PersonListKind kind) {
        std::vector<std::string> ids;
        for (const core::Person* p : m_doc.personList(kind)) ids.push_back(p->SellerId());
        // Sorted, so comparisons do not depend on the order the list keeps.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QPoint tabAt(int tab) { return sellers().tabBar().tabRect(tab).center(); }
};

TEST_F(DndPanelsTest, AuctionsDraggedFromTheListOntoAGroupOnlyChangeTheirGroup) {
    add("a1", "");
    add("a2", "");
    // An auction in the exclusion group, also marked as excluded.
    add("x1", kExclusion)->Excluded = 1;
    add("c1", "cars");
    showAll();
    ui::installListDragDrop(*m_window, m_context);
    ui::ListDragDrop& list = *ui::ListDragDrop::of(*m_window);
    Qt::DropAction onGroup = Qt::IgnoreAction;
    // Runner used by dragSelected: it drops onto the cars group and remembers the action taken.
    list.setDragRunner([&](std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
        onGroup = dropAt(tree(), groupAt("cars"), *data, Qt::NoModifier, allowed);
        return onGroup;
    });
    const std::vector<core::AucItem*> dragged{m_doc.findAuction("a1"), m_doc.findAuction("x1")};
    auto data = list.dragData(dragged);
    // Data from this window's own list is moved when dropped on a group, with no Shift held.
    ASSERT_EQ(dropAt(tree(), groupAt("cars"), *data), Qt::MoveAction);
    QApplication::processEvents();
    // Still four auctions: dropping on a group changes only their group and neither adds nor
    // removes any.
    EXPECT_EQ(m_doc.auctions().size(), 4u);
    EXPECT_EQ(groupOf("a1"), "cars");
    // An excluded auction stays excluded unless the list was showing the exclusion group.
    EXPECT_EQ(groupOf("x1"), kExclusion);
    // The label counts the two auctions now in cars.
    EXPECT_EQ(groups().labelOf(std::string("cars")), QStringLiteral("cars (2)"));
    // No take-in group is left set by the drop.
    EXPECT_EQ(m_doc.groups().takeIn(), nullptr);

    // Through the list's own drag: the move ends on the group, so nothing leaves the document.
    m_window->listView().selectAll();
    ASSERT_EQ(m_window->selectedAuctions().size(), 3u);  // the excluded one is hidden
    ASSERT_EQ(list.dragSelected(), Qt::MoveAction);
    // The runner saw a move as well, and the auctions all stay in the document.
    EXPECT_EQ(onGroup, Qt::MoveAction);
    QApplication::processEvents();
    EXPECT_EQ(m_doc.auctions().size(), 4u);
    EXPECT_EQ(groupOf("a2"), "cars");
    EXPECT_EQ(groupOf("x1"), kExclusion);

    // From a list showing the exclusion group, an excluded auction leaves it.
    m_doc.setCurrentGroup(std::string_view(kExclusion));
    data = list.dragData({m_doc.findAuction("x1")});
    m_doc.setCurrentGroup(std::nullopt);
    ASSERT_EQ(dropAt(tree(), groupAt("cars"), *data), Qt::MoveAction);
    QApplication::processEvents();
    EXPECT_EQ(groupOf("x1"), "cars");
    // Leaving the exclusion group also clears the excluded mark.
    EXPECT_EQ(m_doc.findAuction("x1")->Excluded, 0);
}

TEST_F(DndPanelsTest, DropActionsOverTheGroupTree) {
    add("a1", "");
    add("c1", "cars");
    showAll();
    ui::installListDragDrop(*m_window, m_context);
    ui::ListDragDrop& list = *ui::ListDragDrop::of(*m_window);
    auto text = [] {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/b1"));
        return data;
    };
    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> data;
        std::optional<std::string> group;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction expected;
    };
    // Data from this window's list moves even without Shift; another copy's auctions copy, or move
    // with Shift. An address is copied onto a group but refused on the root, as are another copy's
    // auctions, and empty data is refused.
    Case cases[] = {
        {"this window's list", list.dragData({m_doc.findAuction("a1")}), "cars", Qt::NoModifier,
         Qt::MoveAction},
        {"another copy", foreignAuctions({{"z1", ""}}), "cars", Qt::NoModifier, Qt::CopyAction},
        {"another copy, Shift", foreignAuctions({{"z1", ""}}), "cars", Qt::ShiftModifier,
         Qt::MoveAction},
        {"an address", text(), std::string(kExclusion), Qt::NoModifier, Qt::CopyAction},
        {"an address on all groups", text(), std::nullopt, Qt::NoModifier, Qt::IgnoreAction},
        {"auctions on all groups", foreignAuctions({{"z1", ""}}), std::nullopt, Qt::NoModifier,
         Qt::IgnoreAction},
        {"nothing the tree takes", std::make_unique<QMimeData>(), "cars", Qt::NoModifier,
         Qt::IgnoreAction},
    };
    // Each case sends enter and move at its item, then a leave, so no drag state carries over into
    // the next case; no drop is sent.
    for (Case& c : cases) {
        QDragEnterEvent enter(groupAt(c.group), kCopyOrMove, c.data.get(), Qt::LeftButton,
                              c.modifiers);
        QApplication::sendEvent(tree(), &enter);
        QDragMoveEvent move(groupAt(c.group), kCopyOrMove, c.data.get(), Qt::LeftButton,
                            c.modifiers);
        QApplication::sendEvent(tree(), &move);
        EXPECT_EQ(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, c.expected) << c.name;
        leave(tree());
    }
    // The tree takes nothing while it is disabled.
    tree()->setEnabled(false);
    // While the tree is disabled it refuses another copy's auctions, which it would take
    // otherwise.
    auto other = foreignAuctions({{"z1", ""}});
    EXPECT_EQ(dropAt(tree(), groupAt("cars"), *other), Qt::IgnoreAction);
}

TEST_F(DndPanelsTest, AuctionsOfAnotherCopyJoinTheGroupDroppedOn) {
    add("a1", "");
    showAll();
    // One new auction with a seller, and one whose id is already present, carrying their own
    // source group; they are dropped with Shift on the exclusion group.
    auto data = foreignAuctions({{"z1", "sam"}, {"a1", ""}}, "misc");
    ASSERT_EQ(dropAt(tree(), groupAt(kExclusion), *data, Qt::ShiftModifier), Qt::MoveAction);
    // Taken in after the drop has returned, not inside it.
    EXPECT_EQ(m_doc.findAuction("z1"), nullptr);
    const auto destination = ui::lastDropDestination();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->collection, ui::collectionTag(&m_doc.auctions()));
    QApplication::processEvents();
    ASSERT_NE(m_doc.findAuction("z1"), nullptr);
    EXPECT_EQ(groupOf("z1"), kExclusion);
    // The auction already in the document moves to the group dropped on as well; the source group
    // carried in the data is not used.
    EXPECT_EQ(groupOf("a1"), kExclusion);
    // The exclusion group is labelled with its display name and a count of two.
    EXPECT_EQ(groups().labelOf(std::string(kExclusion)), QStringLiteral("除外対象 (2)"));
    EXPECT_EQ(m_doc.groups().takeIn(), nullptr);

    // Data that is not ours is dropped without trying the text that came with it.
    QMimeData bad;
    bad.setData(mimeFormat(core::drag_format::kAuctionsName),
                QByteArray("!Quorvanti!-Sorvi-kan-DragDroq\0\xC8\0\0\0", 35));
    bad.setText(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/b9"));
    EXPECT_EQ(dropAt(tree(), groupAt(""), bad), Qt::CopyAction);
    QApplication::processEvents();
    // The address in the text is never tried: no auction with that id appears, the count stays at
    // two and no message is shown.
    EXPECT_EQ(m_doc.findAuction("b9"), nullptr);
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(DndPanelsTest, SellersMoveBetweenTheSideListsAndCopyFromTheMainList) {
    add("a1", "", "bob");
    add("a2", "", "carol");
    // addToList returns the added person, so its comment can be set directly.
    m_doc.addToList(core::PersonListKind::Favourites, "dave")->PersonComment = "kind";
    m_doc.addToList(core::PersonListKind::Favourites, "erin");
    showAll();
    using Kind = core::PersonListKind;
    QWidget* blacklist = sellers().list(SellerView::BlacklistTab).viewport();
    QWidget* favourites = sellers().list(SellerView::FavouritesTab).viewport();
    Qt::KeyboardModifiers modifiers;
    QWidget* dropOn = blacklist;
    // Drops on dropOn with the current modifiers and processes events before returning, so each
    // check that follows sees the merged result.
    sellers().setDragRunner([&](std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
        const Qt::DropAction action = dropAt(dropOn, QPoint(10, 10), *data, modifiers, allowed);
        QApplication::processEvents();
        return action;
    });
    // Shows the tab, clears its selection and selects the rows named; an empty id selects the
    // list's first top-level item.
    auto select = [&](int tab, const std::vector<std::string>& ids) {
        sellers().showTab(tab);
        ui::SellerList& list = sellers().list(tab);
        list.clearSelection();
        for (const std::string& id : ids)
            (id.empty() ? list.topLevelItem(0) : list.rowOf(id))->setSelected(true);
    };

    // A plain drag copies; Shift moves it off the favourites.
    select(SellerView::FavouritesTab, {"dave"});
    // A plain drag copies: the seller stays on the favourites and appears on the blacklist with
    // its comment.
    EXPECT_EQ(sellers().dragSelected(SellerView::FavouritesTab), Qt::CopyAction);
    EXPECT_EQ(idsOf(Kind::Favourites), (std::vector<std::string>{"dave", "erin"}));
    EXPECT_EQ(idsOf(Kind::Blacklist), std::vector<std::string>{"dave"});
    EXPECT_EQ(m_doc.blacklist().find("dave")->PersonComment, "kind");
    modifiers = Qt::ShiftModifier;
    select(SellerView::FavouritesTab, {"erin"});
    // With Shift the seller moves: it leaves the favourites list and its row, and gains a row on
    // the blacklist.
    EXPECT_EQ(sellers().dragSelected(SellerView::FavouritesTab), Qt::MoveAction);
    EXPECT_EQ(idsOf(Kind::Favourites), std::vector<std::string>{"dave"});
    EXPECT_EQ(idsOf(Kind::Blacklist), (std::vector<std::string>{"dave", "erin"}));
    EXPECT_EQ(sellers().list(SellerView::FavouritesTab).rowOf("erin"), nullptr);
    ASSERT_NE(sellers().list(SellerView::BlacklistTab).rowOf("erin"), nullptr);

    // The main list only gives copies, Shift or not.
    select(SellerView::MainTab, {"", "bob"});
    // modifiers is still Shift here, yet the main list gives only a copy, and the seller stays in
    // the main list.
    EXPECT_EQ(sellers().dragSelected(SellerView::MainTab), Qt::CopyAction);
    EXPECT_NE(m_doc.sellers().find("bob"), nullptr);
    EXPECT_EQ(idsOf(Kind::Blacklist), (std::vector<std::string>{"bob", "dave", "erin"}));

    // Back onto the list it came from, or onto that list's tab: nothing happens.
    select(SellerView::FavouritesTab, {"dave"});
    dropOn = favourites;
    // Dropping back onto the list the drag came from is refused.
    EXPECT_EQ(sellers().dragSelected(SellerView::FavouritesTab), Qt::IgnoreAction);
    auto data = sellers().dragData(SellerView::FavouritesTab, {"dave"});
    // The tab of the source list refuses the drop, and so does the main tab.
    EXPECT_EQ(dropAt(&sellers().tabBar(), tabAt(SellerView::FavouritesTab), *data, modifiers),
              Qt::IgnoreAction);
    EXPECT_EQ(dropAt(&sellers().tabBar(), tabAt(SellerView::MainTab), *data, modifiers),
              Qt::IgnoreAction);
    EXPECT_EQ(idsOf(Kind::Favourites), std::vector<std::string>{"dave"});

    // Nothing selected, nothing dragged.
    select(SellerView::FavouritesTab, {});
    // With nothing selected no drag starts, and IgnoreAction is returned.
    EXPECT_EQ(sellers().dragSelected(SellerView::FavouritesTab), Qt::IgnoreAction);
}

TEST_F(DndPanelsTest, SideListsTakeSellersAndAuctionsOfAnotherCopy) {
    add("a1", "", "bob");
    showAll();
    using Kind = core::PersonListKind;
    // Sellers onto the blacklist's tab keep their fields; another copy's move takes them.
    auto persons = foreignSellers({{"mallory", "rude"}, {"", "nobody"}});
    // The tab under a drag that it would take is marked until the drag leaves.
    QTabBar& tabs = sellers().tabBar();
    QDragEnterEvent enter(tabAt(SellerView::MainTab), kCopyOrMove, persons.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&tabs, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // The enter over the main tab is accepted, yet no tab is marked, since the main tab does not
    // take sellers.
    EXPECT_EQ(sellers().dragTab(), -1);
    // Moving over each tab marks the blacklist and favourites tabs, which take the sellers, but
    // not the main tab.
    for (const auto& [tab, marked] :
         {std::pair{int(SellerView::BlacklistTab), int(SellerView::BlacklistTab)},
          std::pair{int(SellerView::MainTab), -1},
          std::pair{int(SellerView::FavouritesTab), int(SellerView::FavouritesTab)}}) {
        QDragMoveEvent over(tabAt(tab), kCopyOrMove, persons.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&tabs, &over);
        EXPECT_EQ(sellers().dragTab(), marked) << tab;
    }
    leave(&tabs);
    // The leave clears the mark.
    EXPECT_EQ(sellers().dragTab(), -1);
    ASSERT_EQ(
        dropAt(&sellers().tabBar(), tabAt(SellerView::BlacklistTab), *persons, Qt::ShiftModifier),
        Qt::MoveAction);
    EXPECT_TRUE(idsOf(Kind::Blacklist).empty());  // not inside the drop itself
    QApplication::processEvents();
    EXPECT_EQ(idsOf(Kind::Blacklist), std::vector<std::string>{"mallory"});
    EXPECT_EQ(m_doc.blacklist().find("mallory")->PersonComment, "rude");
    EXPECT_NE(sellers().list(SellerView::BlacklistTab).rowOf("mallory"), nullptr);

    // Auctions onto the favourites: their sellers join it.
    auto auctions = foreignAuctions({{"z1", "trent"}, {"z2", "peggy"}, {"z3", ""}});
    ASSERT_EQ(
        dropAt(sellers().list(SellerView::FavouritesTab).viewport(), QPoint(10, 10), *auctions),
        Qt::CopyAction);
    QApplication::processEvents();
    EXPECT_EQ(idsOf(Kind::Favourites), (std::vector<std::string>{"peggy", "trent"}));
    EXPECT_EQ(m_doc.findAuction("z1"), nullptr);

    // Data that is not ours changes nothing; the main tab takes nothing.
    QMimeData bad;
    bad.setData(mimeFormat(core::drag_format::kSellersName),
                QByteArray("!Quorvanti!-Sorvi-kan-DragDrop-Persons\0\x65\0\0\0", 43));
    bad.setText(QStringLiteral("http://rating.test/jp/show/rating?userID=oscar"));
    // The bad data is still accepted as a copy, but its text is not tried, so the favourites stay
    // the same.
    EXPECT_EQ(dropAt(&sellers().tabBar(), tabAt(SellerView::FavouritesTab), bad), Qt::CopyAction);
    auto more = foreignSellers({{"victor", ""}});
    // The main tab refuses sellers from another copy, so that seller never reaches the document.
    EXPECT_EQ(dropAt(&sellers().tabBar(), tabAt(SellerView::MainTab), *more), Qt::IgnoreAction);
    QApplication::processEvents();
    EXPECT_EQ(idsOf(Kind::Favourites), (std::vector<std::string>{"peggy", "trent"}));
    EXPECT_EQ(m_doc.sellers().find("victor"), nullptr);
}

}  // namespace
