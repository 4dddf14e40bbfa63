/*
 * Tests drag and drop on the main auction list: what data a drag from the list carries, which drop
 * action the list offers for each kind of data and modifier, and what the document holds after a
 * drop. ListSide builds a whole document, window and ListDragDrop, so one test can hold two of
 * them as separate copies of the program. Drops are simulated by sending drag events straight to
 * the list's viewport. Drags are started through a drag runner that the test installs, which drops
 * onto a chosen target and returns the action in place of the platform's drag loop. Auctions from
 * another copy are merged only after the drop returns, so the tests process events before they
 * look at the document.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QUrl>
#include <memory>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/group.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/dnd/drag_data.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace sorvikan;
using core::OleDate;
using ui::mimeFormat;

namespace {

const OleDate kNow = OleDate::fromParts(2026, 12, 17, 12, 0, 5);

// One copy of the program's list: a document, its window and the drag and drop on its list.
struct ListSide {
    // settings and doc are declared before context, so they are already built when context is
    // initialised from them. The clock is shared, so every side sees the same time.
    explicit ListSide(std::shared_ptr<core::FakeClock> clock,
                      std::initializer_list<const char*> ids)
        : context{doc, settings, clock, nullptr, {}, {}, {}, nullptr, nullptr, {}} {
        for (const char* id : ids) {
            auto item = doc.createAuction(
                core::AucItemCreation(id, 0, std::string("title ") + id, "alice"));
            // Every auction ends one hour after the fixed time, so all of them are still running.
            item->EndTime = kNow.addSeconds(3600);
            item->CurrentPrice = 500;
            doc.insertAuction(std::move(item));
        }
        window = std::make_unique<ui::MainWindow>(doc, clock, settings, nullptr);
        // Resized and shown so the rows have real geometry, which rowCentre and the mouse events
        // need.
        window->resize(1000, 600);
        window->show();
        ui::installListDragDrop(*window, context);
        // The pointer is looked up from the window once the drag and drop is installed; until then
        // it stays null.
        dragDrop = ui::ListDragDrop::of(*window);
    }

    QWidget* viewport() { return window->listView().viewport(); }
    std::unique_ptr<QMimeData> dragData(const std::vector<core::AucItem*>& items) {
        return dragDrop->dragData(items);
    }
    void select(std::initializer_list<const char*> ids) {
        QItemSelectionModel* selection = window->listView().selectionModel();
        selection->clearSelection();
        for (const char* id : ids) {
            const int row = window->model().rowOf(doc.findAuction(id));
            selection->select(window->model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QPoint rowCentre(const char* id) {
        const int row = window->model().rowOf(doc.findAuction(id));
        // Column 1 of the row is used, giving a point inside the row for mouse presses.
        return window->listView().visualRect(window->model().index(row, 1)).center();
    }

    core::MemorySettings settings;
    core::CVeltoDoc doc;
    ui::AppContext context;
    std::unique_ptr<ui::MainWindow> window;
    ui::ListDragDrop* dragDrop = nullptr;
};

// Drags data over a target and drops it as the platform would: the action the target chose,
// IgnoreAction when it refused.
Qt::DropAction dropOnto(QWidget* target, const QMimeData& data,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(20, 40);
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), allowed, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag with no drop, as it would on the platform; there is no move
    // event in between.
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(at, allowed, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    // The drop's chosen action is returned only when the target accepted the drop, and
    // IgnoreAction otherwise.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// What a drag over a target would show, without dropping.
Qt::DropAction hoverOver(QWidget* target, const QMimeData& data,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          modifiers);
    QApplication::sendEvent(target, &enter);
    // Only the enter event is sent, so the action returned is the one the target proposes before
    // any drop.
    return enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
}

void setMarker(QMimeData& data, const core::DragSourceMarker& marker) {
    // Writes an encoded source marker under the marker format, replacing any marker already there.
    // Tests use it to make data look as if it came from another process or another list.
    const std::string bytes = core::encodeDragSource(marker);
    data.setData(mimeFormat(core::drag_format::kSourceMarkerName),
                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

class DndListTest : public ::testing::Test {
protected:
    // m_clock is declared before m_side, so the clock exists when the side is built with it.
    DndListTest()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(*kNow.toTimeT()))),
          m_side(m_clock, {"a1", "b2", "c3"}) {
        // The message record is static, so it is cleared here and each test sees only the messages
        // it caused.
        ui::MessageBox::clearShown();
    }

    std::shared_ptr<core::FakeClock> m_clock;
    ListSide m_side;
};

TEST_F(DndListTest, OneAuctionAlsoOffersItsPageAddress) {
    core::CVeltoDoc& doc = m_side.doc;
    core::AucItem* a1 = doc.findAuction("a1");
    // The expected page address is the auction's PageUrl with its id appended.
    const std::string address = a1->PageUrl + "a1";
    auto one = m_side.dragData({a1});
    ASSERT_EQ(one->urls().size(), 1);
    EXPECT_EQ(one->urls()[0], QUrl(QString::fromStdString(address)));
    // The expected bytes run one past the string's length, so they include its terminating zero.
    EXPECT_EQ(one->data(mimeFormat("UniformResourceLocator")),
              QByteArray(address.c_str(), static_cast<qsizetype>(address.size() + 1)));
    // Another copy of the program finds the data under these names.
    for (const char* name :
         {"VeltoDragAndDropDragSource", "VeltoDragAndDropItemsInfo", "UniformResourceLocator"})
        EXPECT_TRUE(one->hasFormat(mimeFormat(name))) << name;
    // The marker names this process, this document's auction collection and exactly one window,
    // the list view the drag came from.
    const auto marker = ui::readMarker(*one);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->processId, ui::processId());
    EXPECT_EQ(marker->collection, ui::collectionTag(&doc.auctions()));
    ASSERT_EQ(marker->windows.size(), 1u);
    EXPECT_EQ(ui::taggedWindow(marker->windows[0]), &m_side.window->listView());
    const auto read = ui::readAuctions(*one);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items.size(), 1u);
    EXPECT_EQ(read->items[0]->Title, "title a1");
    // No group is current yet, so the source group is empty.
    EXPECT_EQ(read->sourceGroup, "");

    // Several auctions carry no address; the group the list shows goes with them.
    doc.addGroup("books");
    // With a group current, the drag records that group as the source group of its auctions.
    doc.setCurrentGroup("books");
    auto two = m_side.dragData({a1, doc.findAuction("b2")});
    EXPECT_FALSE(two->hasUrls());
    EXPECT_FALSE(two->hasFormat(mimeFormat("UniformResourceLocator")));
    const auto readTwo = ui::readAuctions(*two);
    ASSERT_TRUE(readTwo);
    EXPECT_EQ(readTwo->items.size(), 2u);
    EXPECT_EQ(readTwo->sourceGroup, "books");
}

TEST_F(DndListTest, DropActionOverTheList) {
    core::CVeltoDoc& doc = m_side.doc;
    // me + 1 gives a process id other than this one, as another copy of the program would have.
    // otherList is tagged from an unrelated local variable, giving a collection that is not this
    // document's.
    const std::uint32_t me = ui::processId();
    const std::uint32_t ownList = ui::collectionTag(&doc.auctions());
    int elsewhere = 0;
    const std::uint32_t otherList = ui::collectionTag(&elsewhere);
    // Builds real two-auction data, removes its own marker and then adds the given one, or no
    // marker at all.
    auto auctions = [&](std::optional<core::DragSourceMarker> marker) {
        auto data = m_side.dragData({doc.findAuction("a1"), doc.findAuction("b2")});
        data->removeFormat(mimeFormat(core::drag_format::kSourceMarkerName));
        if (marker) setMarker(*data, *marker);
        return data;
    };
    auto text = [] {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/z1"));
        return data;
    };
    auto link = [] {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/z1"))});
        return data;
    };
    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> data;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction expected;
    };
    // Rows that are refused even with Shift: the list's own drag, and a marker naming this process
    // and this list. A copy from another process or another collection becomes a move with Shift.
    // Data with no marker, text and links are copied whatever the modifier, and empty data is
    // refused.
    Case cases[] = {
        {"the list's own drag", m_side.dragData({doc.findAuction("a1")}), Qt::ShiftModifier,
         Qt::IgnoreAction},
        {"another copy", auctions(core::DragSourceMarker{me + 1, ownList, {}}), Qt::NoModifier,
         Qt::CopyAction},
        {"another copy, Shift", auctions(core::DragSourceMarker{me + 1, ownList, {}}),
         Qt::ShiftModifier, Qt::MoveAction},
        {"another view here", auctions(core::DragSourceMarker{me, otherList, {}}), Qt::NoModifier,
         Qt::CopyAction},
        {"another view here, Shift", auctions(core::DragSourceMarker{me, otherList, {}}),
         Qt::ShiftModifier, Qt::MoveAction},
        {"this list from another window", auctions(core::DragSourceMarker{me, ownList, {}}),
         Qt::ShiftModifier, Qt::IgnoreAction},
        {"no marker", auctions(std::nullopt), Qt::NoModifier, Qt::CopyAction},
        {"text", text(), Qt::ShiftModifier, Qt::CopyAction},
        {"link", link(), Qt::NoModifier, Qt::CopyAction},
        {"nothing we take", std::make_unique<QMimeData>(), Qt::NoModifier, Qt::IgnoreAction},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hoverOver(m_side.viewport(), *c.data, c.modifiers), c.expected);
    }
    // With the window disabled, the viewport refuses even text that it takes otherwise.
    m_side.window->setEnabled(false);
    EXPECT_EQ(hoverOver(m_side.viewport(), *text()), Qt::IgnoreAction);
}

TEST_F(DndListTest, AuctionsFromAnotherCopyAreMergedOnceTheDropHasReturned) {
    // The second copy holds a new auction and one whose id is already in this document, with a
    // different title.
    ListSide other(m_clock, {"x7", "a1"});
    other.doc.findAuction("a1")->Title = "from the other copy";
    other.doc.addGroup("books");
    other.doc.setCurrentGroup("books");
    core::Group* books = m_side.doc.addGroup("books");
    // Sets the group that taken-in auctions join, so the merged auction is expected to land in it.
    m_side.doc.swapTakeInGroup(books);
    auto data = other.dragData({other.doc.findAuction("x7"), other.doc.findAuction("a1")});
    // The marker names another process, so the drop counts as coming from another copy.
    setMarker(*data, core::DragSourceMarker{ui::processId() + 1, 1, {}});

    ASSERT_EQ(dropOnto(m_side.viewport(), *data), Qt::CopyAction);
    EXPECT_EQ(m_side.doc.findAuction("x7"), nullptr);  // not inside the drop itself
    // The drop records which collection took it, and here that is this document's auctions.
    const auto destination = ui::lastDropDestination();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->collection, ui::collectionTag(&m_side.doc.auctions()));
    QApplication::processEvents();
    core::AucItem* x7 = m_side.doc.findAuction("x7");
    ASSERT_NE(x7, nullptr);
    EXPECT_EQ(x7->group(), books);
    // The incoming title replaces the existing one, so an auction whose id is already present is
    // updated in place, not added a second time.
    EXPECT_EQ(m_side.doc.findAuction("a1")->Title, "from the other copy");
    // A row index of at least 1 shows the new auction is in the model, below at least one other
    // row.
    EXPECT_GE(m_side.window->model().rowOf(x7), 1);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(DndListTest, DataNotOursIsIgnoredWithoutTryingItsAddress) {
    QMimeData data;
    // The explicit length keeps the zero bytes inside the literal. The test expects these bytes
    // not to be read as auctions.
    data.setData(mimeFormat(core::drag_format::kAuctionsName),
                 QByteArray("!Quorvanti!-Sorvi-kan-DragDroq\0\xC8\0\0\0", 35));
    data.setText(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/z1"));
    // The drop is still accepted as a copy, yet the address in the text is not tried: the document
    // keeps three auctions and no message appears.
    EXPECT_EQ(dropOnto(m_side.viewport(), data), Qt::CopyAction);
    QApplication::processEvents();
    EXPECT_EQ(m_side.doc.auctions().size(), 3u);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(DndListTest, AddressesAndTextFromABrowser) {
    std::vector<std::string> wizardPages;
    // Replaces the wizard opener, so a search page is recorded here and no wizard window opens.
    m_side.dragDrop->setImportWizardOpener(
        [&](const std::string& start) { wizardPages.push_back(start); });
    // The addresses are built on the site's configured host, so the list treats them as pages of
    // that site.
    const QString host = QString::fromStdString(m_side.context.site.siteTopHost);
    auto link = [](const QString& url) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(url)});
        return data;
    };
    auto text = [](const QString& s) {
        auto data = std::make_unique<QMimeData>();
        data->setText(s);
        return data;
    };
    auto windowsAddress = [](const QString& url) {
        auto data = std::make_unique<QMimeData>();
        // The address is followed by a zero byte and then junk, and the test expects the auction
        // to be added. So this format is read only up to its first zero byte.
        data->setData(mimeFormat("UniformResourceLocator"),
                      url.toLatin1() + QByteArray("\0junk", 5));
        return data;
    };
    EXPECT_EQ(dropOnto(m_side.viewport(),
                       *link(QStringLiteral("http://page.%1/jp/auction/u1").arg(host))),
              Qt::CopyAction);
    dropOnto(m_side.viewport(), *text(QStringLiteral("http://page.%1/jp/auction/t1").arg(host)));
    dropOnto(m_side.viewport(),
             *windowsAddress(QStringLiteral("http://page.%1/jp/auction/w1").arg(host)));
    dropOnto(m_side.viewport(),
             *link(QStringLiteral("http://search.%1/search?p=camera").arg(host)));
    dropOnto(m_side.viewport(), *text(QStringLiteral("not an address")));
    // All five drops are processed before the checks, because what they add is merged after each
    // drop has returned.
    QApplication::processEvents();
    for (const char* id : {"u1", "t1", "w1"}) EXPECT_NE(m_side.doc.findAuction(id), nullptr) << id;
    // Only the search page goes to the wizard; the auction pages sent by link, text and address
    // format do not.
    EXPECT_EQ(wizardPages,
              std::vector<std::string>{"http://search." + m_side.context.site.siteTopHost +
                                       "/search?p=camera"});
    // A single message, for the text that is not an address; none of the other drops shows one.
    EXPECT_EQ(ui::MessageBox::shown(),
              QStringList{QStringLiteral("指定されたURLは有効なアドレスではありません。")});
}

TEST_F(DndListTest, AMoveElsewhereTakesTheAuctionsAwayFromTheSource) {
    // An empty list that receives every drag in the cases below.
    ListSide target(m_clock, {});
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool ontoOwnList;  // a move that ends on this list (a group view of this window records it)
        Qt::DropAction expected;
        bool stays;
    };
    const Case cases[] = {
        {"copy", Qt::NoModifier, false, Qt::CopyAction, true},
        {"move", Qt::ShiftModifier, false, Qt::MoveAction, false},
        {"move inside this window", Qt::ShiftModifier, true, Qt::MoveAction, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSide source(m_clock, {"a1", "b2", "c3"});
        source.dragDrop->setDragRunner(
            [&](std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
                EXPECT_EQ(allowed, Qt::CopyAction | Qt::MoveAction);
                const Qt::DropAction action = dropOnto(target.viewport(), *data, c.modifiers);
                if (c.ontoOwnList) ui::recordDropDestination(&source.doc.auctions());
                return action;
            });
        source.select({"a1", "b2"});
        EXPECT_EQ(source.dragDrop->dragSelected(), c.expected);
        QApplication::processEvents();
        EXPECT_NE(target.doc.findAuction("a1"), nullptr);
        EXPECT_NE(target.doc.findAuction("b2"), nullptr);
        // A move takes the dragged auctions out of the source, except when the recorded
        // destination is the source's own list; a copy always leaves them.
        EXPECT_EQ(source.doc.findAuction("a1") != nullptr, c.stays);
        EXPECT_EQ(source.doc.findAuction("b2") != nullptr, c.stays);
        // The auction that was not selected stays in every case.
        EXPECT_NE(source.doc.findAuction("c3"), nullptr);
        // The target's copies are deleted, so the next case starts with an empty target again.
        target.doc.DeleteAuctions({target.doc.findAuction("a1"), target.doc.findAuction("b2")});
    }

    // Dropping back onto the list the drag began in does nothing at all.
    m_side.dragDrop->setDragRunner([&](std::unique_ptr<QMimeData> data, Qt::DropActions) {
        return dropOnto(m_side.viewport(), *data, Qt::ShiftModifier);
    });
    m_side.select({"a1"});
    // The list refuses its own drag even with Shift, so the runner returns IgnoreAction and the
    // document is left unchanged.
    EXPECT_EQ(m_side.dragDrop->dragSelected(), Qt::IgnoreAction);
    QApplication::processEvents();
    EXPECT_EQ(m_side.doc.auctions().size(), 3u);
}

// The seller lists use the same pieces with their own preference: sellers, then auctions.
TEST_F(DndListTest, SellerTargetsPreferSellersThenAuctions) {
    core::Person zed("zed");
    zed.PersonComment = "good";
    int favourites = 0;
    QWidget sellerList;
    // The target's fourth field is the address of favourites, the same tag that the first seller
    // data below is given, so that data counts as coming from this target.
    const ui::DropTarget target{&sellerList,
                                {ui::DropFormat::Sellers, ui::DropFormat::Auctions,
                                 ui::DropFormat::Address, ui::DropFormat::Text},
                                {ui::DropFormat::Sellers},
                                &favourites,
                                false};
    // Seller data tagged with the address of favourites, the same tag as the target.
    auto sellers = ui::sellerDragData({&zed}, &favourites, {});
    const auto read = ui::readSellers(*sellers);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0]->PersonComment, "good");
    EXPECT_EQ(ui::chooseFormat(*sellers, target), ui::DropFormat::Sellers);
    // Back into the list it came from: no drop; the same sellers from elsewhere: a copy.
    EXPECT_EQ(ui::chooseDropAction(*sellers, target, ui::DropFormat::Sellers, Qt::NoModifier),
              Qt::IgnoreAction);
    // The same seller tagged with another source, so Shift turns the drop into a move.
    auto fromBlacklist = ui::sellerDragData({&zed}, &sellerList, {});
    EXPECT_EQ(
        ui::chooseDropAction(*fromBlacklist, target, ui::DropFormat::Sellers, Qt::ShiftModifier),
        Qt::MoveAction);

    // Auctions dragged from the list are taken as their sellers, always copied.
    auto auctions = m_side.dragData({m_side.doc.findAuction("a1")});
    EXPECT_EQ(ui::chooseFormat(*auctions, target), ui::DropFormat::Auctions);
    // Even with Shift, auctions dropped on a seller target are only copied.
    EXPECT_EQ(ui::chooseDropAction(*auctions, target, ui::DropFormat::Auctions, Qt::ShiftModifier),
              Qt::CopyAction);
    // The main list's own target also picks the Auctions format for this data.
    EXPECT_EQ(ui::chooseFormat(*auctions, m_side.dragDrop->target()), ui::DropFormat::Auctions);
    // Reading sellers from auction data gives nothing, so one format is not mistaken for the
    // other.
    EXPECT_FALSE(ui::readSellers(*auctions));
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // The global position is mapped from the same local point, so the two always agree. buttons is
    // the set of buttons held during the event.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST_F(DndListTest, DraggingARowOfTheSelectionTakesTheWholeSelection) {
    std::vector<std::string> dragged;
    m_side.dragDrop->setDragRunner([&](std::unique_ptr<QMimeData> data, Qt::DropActions) {
        const auto read = ui::readAuctions(*data);
        if (read) {
            for (const auto& item : read->items) dragged.push_back(item->AuctionId);
        }
        return Qt::CopyAction;
    });
    m_side.select({"a1", "b2"});
    const QPoint at = m_side.rowCentre("b2");
    QWidget* viewport = m_side.viewport();
    mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // A one-pixel move is under the start distance, so no drag begins yet.
    mouse(viewport, QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton);
    EXPECT_TRUE(dragged.empty());
    // Past startDragDistance the drag starts, and it carries both selected rows, not only the
    // pressed one.
    mouse(viewport, QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 5, 0),
          Qt::LeftButton);
    EXPECT_EQ(dragged, (std::vector<std::string>{"a1", "b2"}));
    // Starting the drag leaves the selection as it was.
    EXPECT_EQ(m_side.window->selectedAuctions().size(), 2u);

    // A press and release without moving is a click: the row alone is selected.
    dragged.clear();
    mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // A release with no move in between counts as a click on the row.
    mouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_TRUE(dragged.empty());
    const std::vector<core::AucItem*> selected = m_side.window->selectedAuctions();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->AuctionId, "b2");

    // From an unselected row the drag takes that row.
    const QPoint c3 = m_side.rowCentre("c3");
    // After the click only the other row is selected, so this press lands on a row outside the
    // selection.
    mouse(viewport, QEvent::MouseButtonPress, c3, Qt::LeftButton);
    // A vertical move works as well, as long as it goes past the start distance.
    mouse(viewport, QEvent::MouseMove, c3 + QPoint(0, QApplication::startDragDistance() + 2),
          Qt::LeftButton);
    EXPECT_EQ(dragged, std::vector<std::string>{"c3"});
}

}  // namespace
