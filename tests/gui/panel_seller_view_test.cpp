/*
 * Drives the seller panel of the main window: its three lists, reached as tabs 0, 1 and 2 (main,
 * favourites, blacklist), their row texts and sort orders, the filtering of the auction list by
 * the chosen sellers, the buttons, the comment dialog, removal, tidying, the auction list's seller
 * commands, page opening and dropped addresses. Most tests fill the document with add() or the
 * side lists first, then call open(), which builds the window and panels from that document, and
 * then act through view() and read the rows with column(). Message box answers and dialog actions
 * are queued beforehand through static hooks, so no dialog waits for a person.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "panel_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/panels/dlg_edit_person.h"
#include "ui/panels/seller_view.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::SellerView;

namespace {

// Gives each test the fixture's seller panel plus small helpers to read and set its lists.
class SellerViewTest : public ::testing::Test, public test::PanelFixture {
protected:
    SellerView& view() { return m_panels->sellerView(); }
    // Collects the texts of column c from every top-level row, top to bottom; on the main list the
    // first entry is the "[全て] " row.
    QStringList column(int tab, int c) {
        QStringList texts;
        ui::SellerList& list = view().list(tab);
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            texts << list.topLevelItem(row)->text(c);
        return texts;
    }
    void selectSellers(int tab, const std::vector<std::string>& ids) {
        ui::SellerList& list = view().list(tab);
        list.clearSelection();
        for (const std::string& id : ids) {
            // An empty id stands for the first row, which on the main list is the "[全て] " row; an
            // id with no row stops the test through ASSERT_NE.
            QTreeWidgetItem* row = id.empty() ? list.topLevelItem(0) : list.rowOf(id);
            ASSERT_NE(row, nullptr) << id;
            row->setSelected(true);
        }
        // applySelection is called once, after all rows are marked, so the auction list is
        // filtered for the whole set at once.
        view().applySelection();
    }
    void selectAuctions(const std::vector<std::string>& ids) {
        QItemSelection selection;
        for (const std::string& id : ids) {
            // Each auction id is mapped to its model row; ClearAndSelect together with Rows
            // replaces the previous selection with whole rows.
            const int row = m_window->model().rowOf(m_doc.findAuction(id));
            selection.select(m_window->model().index(row, 0), m_window->model().index(row, 0));
        }
        m_window->listView().selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    core::Person* seller(const std::string& id) { return m_doc.sellers().find(id); }
};

TEST_F(SellerViewTest, RowsShowCountsRatingsAndStates) {
    add("a1", "", "bob");
    add("a2", "", "bob", true);
    add("a3", "", "Shop");
    // 12 good and 2 bad ratings are expected to show as "10 (2)": good minus bad, with the bad
    // count in brackets.
    seller("bob")->GoodRatings = 12;
    seller("bob")->BadRatings = 2;
    seller("bob")->TotalRatings = 14;
    seller("bob")->PersonComment = "fast";
    seller("Shop")->IsStore = 1;
    core::Person* gone = m_doc.blacklist().findOrCreate("gone");
    gone->AccountState = core::SellerAccount::Deleted;
    // A deleted account with every rating at kNewSeller; its blacklist row shows 新規 in the ratings
    // column and 削除済 as the state.
    gone->TotalRatings = gone->GoodRatings = gone->BadRatings = core::Person::kNewSeller;
    open();
    // Column 0 is the id with its auction count in brackets, prefixed by [S] for a store; bob has
    // a1 and a2, so it shows "bob(2)".
    EXPECT_EQ(column(0, 0), (QStringList{QStringLiteral("[全て] "), QStringLiteral("bob(2)"),
                                         QStringLiteral("[S]Shop(1)")}));
    EXPECT_EQ(column(0, 1), (QStringList{QString(), QStringLiteral("10 (2)"),
                                         QStringLiteral("? (?"
                                                        "?)")}));
    // Column 2 counts only auctions not ended: bob's a2 is ended, so bob shows 1, the same as Shop
    // with its single a3.
    EXPECT_EQ(column(0, 2), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(column(0, 3), (QStringList{QString(), QStringLiteral("fast"), QString()}));
    EXPECT_EQ(column(2, 0), QStringList{QStringLiteral("gone")});
    EXPECT_EQ(column(2, 1), QStringList{QStringLiteral("新規")});
    EXPECT_EQ(column(2, 2), QStringList{QStringLiteral("削除済")});
    // The same column index has a different header on each list: the account state on the
    // blacklist, the count on the main list.
    EXPECT_EQ(view().list(2).headerItem()->text(2), QStringLiteral("状態"));
    EXPECT_EQ(view().list(0).headerItem()->text(2), QStringLiteral("未決"));
    EXPECT_EQ(view().tabBar().tabText(1), QStringLiteral("お気に入り"));
    // The first fill stores the fitted layout at once.
    EXPECT_GT(m_settings.getInt("VeltoPersonView200", "ColumnWidth00", -1), 0);
    // The untouched blacklist view stores the default order, with column 3 at position 3.
    EXPECT_EQ(m_settings.getInt("VeltoBlacklistView200", "ColumnOrder03", -1), 3);
}

TEST_F(SellerViewTest, SortOrdersKeepTheAllRowFirst) {
    add("a1", "", "carol");
    add("a2", "", "Alice");
    add("a3", "", "bob");
    add("a4", "", "dave");
    seller("carol")->TotalRatings = 50;
    seller("Alice")->TotalRatings = core::Person::kNewSeller;
    seller("bob")->TotalRatings = 3;
    // dave was never fetched.
    open();
    ui::SellerList& list = view().list(0);
    // Before any click, the main list is sorted by id without regard to case, which puts Alice
    // before bob.
    EXPECT_EQ(column(0, 0).mid(1),
              (QStringList{QStringLiteral("Alice(1)"), QStringLiteral("bob(1)"),
                           QStringLiteral("carol(1)"), QStringLiteral("dave(1)")}));
    // The sort key is the column plus one, signed for direction; clicking column 0 here gives -1,
    // descending by id, and the all row still stays on top.
    view().sortByColumn(list, 0);
    EXPECT_EQ(list.sortKey(), -1);
    EXPECT_EQ(column(0, 0), (QStringList{QStringLiteral("[全て] "), QStringLiteral("dave(1)"),
                                         QStringLiteral("carol(1)"), QStringLiteral("bob(1)"),
                                         QStringLiteral("Alice(1)")}));
    // A new seller sorts before rated ones, one never fetched after them.
    view().sortByColumn(list, 1);
    // Column 1 gives key 2, ascending by ratings: Alice (kNewSeller), bob (3), carol (50), then
    // dave, whose ratings were never fetched.
    EXPECT_EQ(list.sortKey(), 2);
    EXPECT_EQ(column(0, 0).mid(1),
              (QStringList{QStringLiteral("Alice(1)"), QStringLiteral("bob(1)"),
                           QStringLiteral("carol(1)"), QStringLiteral("dave(1)")}));
    // A second click on the same column reverses the order: dave now leads, still below the all
    // row.
    view().sortByColumn(list, 1);
    EXPECT_EQ(column(0, 0).first(), QStringLiteral("[全て] "));
    EXPECT_EQ(column(0, 0).at(1), QStringLiteral("dave(1)"));
}

TEST_F(SellerViewTest, CompareSellersFallsBackToTheId) {
    core::Person a("amy"), b("Ben");
    a.AccountState = core::SellerAccount::Suspended;
    b.AccountState = core::SellerAccount::Suspended;
    a.PersonComment = "x";
    b.PersonComment = "x";
    // With state and comment equal, every key from 1 to 4 falls back to the id, compared without
    // case. A case-sensitive compare would put "Ben" first, since 'B' is 66 and 'a' is 97. A
    // negative key reverses the fallback as well.
    for (int key : {1, 2, 3, 4}) {
        EXPECT_LT(ui::compareSellers(a, b, key, false), 0) << key;
        EXPECT_GT(ui::compareSellers(a, b, -key, false), 0) << key;
    }
    // Key 3 orders by account state: with Ben now Normal and amy still Suspended, amy sorts after
    // Ben.
    b.AccountState = core::SellerAccount::Normal;
    EXPECT_GT(ui::compareSellers(a, b, 3, false), 0);
}

TEST_F(SellerViewTest, ChoosingSellersFiltersTheAuctionList) {
    add("a1", "", "amy");
    add("a2", "", "amy");
    add("a3", "", "ben");
    add("a4", "", "cho");
    open();
    // open() starts with the "[全て] " row selected.
    EXPECT_TRUE(view().list(0).topLevelItem(0)->isSelected());
    // amy has a1 and a2 and cho has a4, so three auctions stay listed.
    selectSellers(0, {"amy", "cho"});
    EXPECT_EQ(listed(), 3u);
    EXPECT_EQ(m_window->sellerPaneText(), QStringLiteral("（複数選択）"));
    selectSellers(0, {"ben"});
    EXPECT_EQ(listed(), 1u);
    EXPECT_EQ(m_window->sellerPaneText(), QStringLiteral("ben"));
    // "[全て] " alone stands for every seller.
    selectSellers(0, {""});
    EXPECT_EQ(listed(), 4u);
    EXPECT_EQ(m_window->sellerPaneText(), QStringLiteral("全ての出品者　　　"));
    // A refill keeps the document's selection.
    selectSellers(0, {"ben"});
    m_doc.notify(nullptr, core::UpdateHint::General);
    EXPECT_EQ(view().list(0).selectedIds(), std::vector<std::string>{"ben"});
    // After the refill the all row must not come back selected alongside ben.
    EXPECT_FALSE(view().list(0).topLevelItem(0)->isSelected());
}

TEST_F(SellerViewTest, ButtonsFollowTabAndSelection) {
    add("a1", "", "amy");
    m_doc.favourites().findOrCreate("fav");
    open();
    struct Case {
        int tab;
        std::vector<std::string> selected;
        bool comment, remove, tidy;
    };
    // The all row allows tidy but neither comment nor delete; a real seller on the main list
    // allows comment but still not delete; on the favourites list a seller allows comment and
    // delete, never tidy, and an empty selection allows neither.
    const Case cases[] = {
        {0, {""}, false, false, true},
        {0, {"amy"}, true, false, true},
        {1, {}, false, false, false},
        {1, {"fav"}, true, true, false},
    };
    for (const Case& c : cases) {
        view().showTab(c.tab);
        // The panel may be hidden in these tests, so only a visible view is required to show the
        // chosen list.
        EXPECT_TRUE(view().list(c.tab).isVisible() || !view().isVisible());
        selectSellers(c.tab, c.selected);
        EXPECT_EQ(view().commentButton().isEnabled(), c.comment) << c.tab;
        EXPECT_EQ(view().deleteButton().isEnabled(), c.remove) << c.tab;
        EXPECT_EQ(view().tidyButton().isEnabled(), c.tidy) << c.tab;
        // The more button stays enabled whatever the tab or selection.
        EXPECT_TRUE(view().moreButton().isEnabled());
    }
}

TEST_F(SellerViewTest, CommentOfSeveralSellersKeepsThemUnlessEdited) {
    add("a1", "", "amy");
    add("a2", "", "ben");
    seller("amy")->PersonComment = "one";
    seller("ben")->PersonComment = "two";
    open();
    selectSellers(0, {"amy", "ben"});
    QString shown;
    // This action answers the next dialog in place of a person: it records the text shown and
    // accepts without editing.
    ui::DialogRunner::setNextAction([&shown](QDialog& dialog) {
        auto& edit = dynamic_cast<ui::DlgEditPerson&>(dialog);
        shown = edit.comment();
        edit.accept();
    });
    view().editComment();
    // Sellers with different comments show a placeholder, and accepting it unedited leaves each
    // comment as it was.
    EXPECT_EQ(shown, QStringLiteral("<複数の出品者選択中>"));
    EXPECT_EQ(seller("amy")->PersonComment, "one");
    EXPECT_EQ(seller("ben")->PersonComment, "two");

    ui::DialogRunner::setNextAction([](QDialog& dialog) {
        auto& edit = dynamic_cast<ui::DlgEditPerson&>(dialog);
        edit.setComment(QStringLiteral("良い"));
        edit.accept();
    });
    view().editComment();
    // An edited text is written to every selected seller in the engine's encoding and shown again
    // on both rows.
    EXPECT_EQ(seller("amy")->PersonComment, ui::toEngine(QStringLiteral("良い")));
    EXPECT_EQ(seller("ben")->PersonComment, ui::toEngine(QStringLiteral("良い")));
    EXPECT_EQ(column(0, 3).mid(1), (QStringList{QStringLiteral("良い"), QStringLiteral("良い")}));

    // What the list file cannot hold is refused, and the dialog stays open.
    ui::DlgEditPerson dialog(m_settings, QString());
    dialog.setComment(QStringLiteral("\U0001F600"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(SellerViewTest, RemovingFromTheSideListsAsksFirst) {
    m_doc.favourites().findOrCreate("f1");
    m_doc.favourites().findOrCreate("f2");
    m_doc.blacklist().findOrCreate("b1");
    open();
    view().showTab(SellerView::FavouritesTab);
    selectSellers(1, {"f1"});
    // Each question uses one queued answer: No leaves f1, then the next call with Yes removes it
    // and refreshes the favourites rows.
    ui::MessageBox::setNextAnswer(QMessageBox::No);
    view().removeSelected();
    EXPECT_NE(m_doc.favourites().find("f1"), nullptr);
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    view().removeSelected();
    EXPECT_EQ(m_doc.favourites().find("f1"), nullptr);
    EXPECT_EQ(column(1, 0), QStringList{QStringLiteral("f2")});

    view().showTab(SellerView::BlacklistTab);
    selectSellers(2, {"b1"});
    // The shown list is cleared so that only the blacklist question is compared.
    ui::MessageBox::clearShown();
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    view().removeSelected();
    EXPECT_EQ(ui::MessageBox::shown(),
              QStringList{QStringLiteral(
                  "選択された出品者をブラックリストから取り除きます。\nよろしいですか？")});
    EXPECT_TRUE(m_doc.blacklist().empty());
}

TEST_F(SellerViewTest, TidyRemovesSellersWithoutAuctions) {
    add("a1", "", "amy");
    m_doc.sellers().findOrCreate("idle");
    open();
    // Three rows: the all row, amy, and idle, which has no auction.
    EXPECT_EQ(view().list(0).topLevelItemCount(), 3);
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    // Tidy asks first; the queued Yes lets it remove idle from both the document and the list.
    view().tidy();
    EXPECT_EQ(m_doc.sellers().find("idle"), nullptr);
    EXPECT_EQ(column(0, 0), (QStringList{QStringLiteral("[全て] "), QStringLiteral("amy(1)")}));
}

TEST_F(SellerViewTest, AuctionListSellerCommands) {
    add("a1", "", "amy");
    add("a2", "", "ben");
    add("a3", "", "ben");
    open();
    ui::CommandTable& commands = m_window->commands();
    // With no auction selected, the command only shows a message and adds nothing.
    commands.trigger(ui::cmd::Blacklist);
    EXPECT_EQ(
        ui::MessageBox::shown(),
        QStringList{QStringLiteral("ブラックリストに入れたい出品者（の商品）を選んでください。")});
    EXPECT_TRUE(m_doc.blacklist().empty());

    selectAuctions({"a1"});
    // Favourite takes the seller of the selected auction and switches the panel to the favourites
    // tab.
    commands.trigger(ui::cmd::Favourite);
    EXPECT_NE(m_doc.favourites().find("amy"), nullptr);
    EXPECT_EQ(view().currentTab(), SellerView::FavouritesTab);
    EXPECT_EQ(column(1, 0), QStringList{QStringLiteral("amy")});

    // Every auction of the blacklisted seller is drawn again, not only the selected one.
    struct Redraws : core::DocObserver {
        std::vector<std::string> ids;
        void onUpdate(const void*, core::UpdateHint, const core::UpdateObject&) override {}
        void onRedrawItem(core::AucItem& item) override { ids.push_back(item.AuctionId); }
    } redraws;
    m_doc.addObserver(&redraws);
    selectAuctions({"a2"});
    commands.trigger(ui::cmd::Blacklist);
    m_doc.removeObserver(&redraws);
    // Blacklisting ben through a2 redraws a3 as well, so both of ben's auctions appear, in this
    // order.
    EXPECT_EQ(redraws.ids, (std::vector<std::string>{"a2", "a3"}));
    EXPECT_NE(m_doc.blacklist().find("ben"), nullptr);
    EXPECT_EQ(view().currentTab(), SellerView::BlacklistTab);
    EXPECT_EQ(column(2, 0), QStringList{QStringLiteral("ben")});

    // The purge asks, then deletes every auction of a blacklisted seller, hidden ones too.
    view().showTab(SellerView::MainTab);
    selectSellers(0, {"amy"});
    // The main list now shows only amy's a1, so ben's a2 and a3 are hidden.
    ASSERT_EQ(listed(), 1u);
    ui::MessageBox::clearShown();
    ui::MessageBox::setNextAnswer(QMessageBox::No);
    commands.trigger(ui::cmd::PurgeBlacklisted);
    // Answering No leaves all three auctions, after exactly one question.
    EXPECT_EQ(m_doc.auctions().size(), 3u);
    EXPECT_EQ(ui::MessageBox::shown().size(), 1);
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    commands.trigger(ui::cmd::PurgeBlacklisted);
    EXPECT_EQ(m_doc.auctions().size(), 1u);
    EXPECT_EQ(m_doc.findAuction("a2"), nullptr);
    // ben stays on the main list with 0 auctions after the purge.
    EXPECT_EQ(column(0, 0).at(2), QStringLiteral("ben(0)"));
}

TEST_F(SellerViewTest, MenuOpensPagesAndHandsListingsToTheImporter) {
    add("a1", "", "amy");
    add("a2", "", "ben");
    // These hosts replace the context's defaults, so the expected addresses are built from them.
    m_context.site.ratingHost = "rating.test";
    m_context.site.sellerListHost = "list.test";
    open();
    std::vector<QUrl> opened;
    SellerView::setUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    std::vector<std::string> imported;
    m_panels->setListingImporter(
        [&imported](const std::vector<std::string>& urls) { imported = urls; });

    selectSellers(0, {"amy", "ben"});
    // ben becomes the current row without changing the selection of amy and ben.
    view().list(0).setCurrentItem(view().list(0).rowOf("ben"), 0, QItemSelectionModel::NoUpdate);
    view().openRatingPage();
    view().openListingPage();
    ASSERT_EQ(opened.size(), 2u);
    // Both pages open for the current row only, ben, each built from its host and the userID
    // parameter.
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://rating.test/jp/show/rating?userID=ben"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("http://list.test/jp/show/auctions?userID=ben"));

    view().importListings();
    // The import takes every selected seller, amy then ben, in row order.
    EXPECT_EQ(imported, (std::vector<std::string>{"http://list.test/jp/show/auctions?userID=amy",
                                                  "http://list.test/jp/show/auctions?userID=ben"}));
    // Only "[全て] " chosen: nothing to open or import.
    opened.clear();
    imported.clear();
    selectSellers(0, {""});
    view().openRatingPage();
    view().importListings();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(imported.empty());
    // The opener is static, so it is reset before the captured vector goes out of scope.
    SellerView::setUrlOpener({});
}

TEST_F(SellerViewTest, SideListsTakeTheInstanceColour) {
    open();
    m_panels->setInstanceColour(0x8080FF);
    // 0x8080FF has the channels 128, 128, 255. The expected 170, 170, 255 equal two parts of each
    // channel to one part of 255, rounded: (2·128+255)/3 ≈ 170.
    EXPECT_EQ(view().list(1).palette().color(QPalette::Base), QColor(170, 170, 255));
    // Darkened to two thirds first: 85, 85, 170.
    EXPECT_EQ(view().list(2).palette().color(QPalette::Base), QColor(142, 142, 198));
}

TEST_F(SellerViewTest, ArrivingSellerInformationRewritesItsRows) {
    add("a1", "", "amy");
    m_doc.favourites().findOrCreate("amy");
    open();
    // The main list and the favourites list hold separate Person objects for amy, and both are
    // given the same new numbers.
    core::Person* main = seller("amy");
    main->GoodRatings = 5;
    main->BadRatings = 1;
    main->TotalRatings = 6;
    core::Person* favourite = m_doc.favourites().find("amy");
    favourite->GoodRatings = 5;
    favourite->BadRatings = 1;
    favourite->TotalRatings = 6;
    // One SellerUpdated notice about the main entry is expected to rewrite amy's row on both
    // lists: 5 good minus 1 bad shows as "4 (1)".
    m_doc.notify(nullptr, core::UpdateHint::SellerUpdated, core::UpdateObject(main));
    EXPECT_EQ(column(0, 1).at(1), QStringLiteral("4 (1)"));
    EXPECT_EQ(column(1, 1), QStringList{QStringLiteral("4 (1)")});
    // A seller the list does not show yet gets its row.
    core::Person* added = m_doc.favourites().findOrCreate("zed");
    m_doc.notify(nullptr, core::UpdateHint::SellerUpdated, core::UpdateObject(added));
    EXPECT_EQ(column(1, 0), (QStringList{QStringLiteral("amy"), QStringLiteral("zed")}));
}

}  // namespace

namespace {

TEST_F(SellerViewTest, DroppedSellerAddressesJoinTheSideLists) {
    open();
    // The id is read from the userID parameter and ends at the ';', so this address yields abc.
    view().dropAddress(
        SellerView::BlacklistTab,
        QStringLiteral("http://sellers.auctions.sorvikan.test/jp/show/auctions?userID=abc;x"));
    EXPECT_NE(m_doc.blacklist().find("abc"), nullptr);
    EXPECT_EQ(column(2, 0), QStringList{QStringLiteral("abc")});
    // The /jp/user/ form takes the path segment after it, fan, and ignores the query.
    view().dropAddress(SellerView::FavouritesTab,
                       QStringLiteral("http://sellers.auctions.sorvikan.test/jp/user/fan?x=1"));
    EXPECT_NE(m_doc.favourites().find("fan"), nullptr);
    // The main list takes nothing.
    view().dropAddress(SellerView::MainTab,
                       QStringLiteral("http://sellers.auctions.sorvikan.test/jp/user/zed"));
    EXPECT_EQ(m_doc.sellers().find("zed"), nullptr);
    ui::MessageBox::clearShown();
    // A host other than the seller host is refused with one message and adds nothing, so only fan
    // stays on the favourites list.
    view().dropAddress(SellerView::FavouritesTab,
                       QStringLiteral("http://other.example/jp/user/zed"));
    EXPECT_EQ(
        ui::MessageBox::shown(),
        QStringList{QStringLiteral("指定されたURLは出品者ページのURLとして認識できません。")});
    EXPECT_EQ(m_doc.favourites().size(), 1u);
}

}  // namespace

namespace {

// Records the seller-information jobs the document asks for.
struct SellerJobs : core::DocJobs {
    // Seller ids in the order that startPersonInfo was called.
    std::vector<std::string> persons;
    // Every other job is a no-op, so only seller requests are recorded.
    void startItemInfo(core::AucItem&) override {}
    void startThumbnail(core::AucItem&, int) override {}
    void startPersonInfo(core::Person& person) override { persons.push_back(person.SellerId()); }
    void ensureLogin(bool) override {}
    void cancelJobsOf(const std::vector<core::AucItem*>&) override {}
    void postFrameCommand(int) override {}
    void beginWaitCursor() override {}
    void endWaitCursor() override {}
};

TEST_F(SellerViewTest, SellersAddedOrRefreshedAskForTheirInformation) {
    SellerJobs jobs;
    // From here on, the document sends its seller-information requests to this recorder.
    m_doc.setJobs(&jobs);
    add("a1", "", "amy");
    m_doc.favourites().findOrCreate("fan1");
    m_doc.favourites().findOrCreate("fan2");
    open();
    selectAuctions({"a1"});
    // Adding amy to the favourites starts one request, for amy alone.
    m_window->commands().trigger(ui::cmd::Favourite);
    EXPECT_EQ(jobs.persons, std::vector<std::string>{"amy"});
    jobs.persons.clear();
    // "全て最新状態に更新" asks for every seller of the list shown.
    ASSERT_EQ(view().currentTab(), SellerView::FavouritesTab);
    view().refreshShownList();
    // Every seller on the favourites list is requested, in row order.
    EXPECT_EQ(jobs.persons, (std::vector<std::string>{"amy", "fan1", "fan2"}));
    // The window goes first, and the recorder is detached before this local leaves scope, so no
    // later teardown reaches it.
    m_window.reset();
    m_doc.setJobs(nullptr);
}

TEST_F(SellerViewTest, DoubleClickOnTheMainListOpensTheListingPage) {
    add("a1", "", "amy");
    open();
    std::vector<QUrl> opened;
    SellerView::setUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    selectSellers(0, {"amy"});
    QTreeWidgetItem* row = view().list(0).rowOf("amy");
    // The signal is emitted directly rather than simulating clicks; no hosts are set, so the
    // expected address uses the context's default seller host.
    emit view().list(0).itemDoubleClicked(row, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("http://sellers.auctions.sorvikan.test/jp/show/auctions?userID=amy"));
    SellerView::setUrlOpener({});
}

}  // namespace
