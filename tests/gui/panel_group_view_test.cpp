/*
 * Tests the group tree panel by filling the document with add(), building the window and panels
 * with open(), and then driving GroupView directly. Dialogs are scripted with
 * DialogRunner::setNextAction before the call that opens them, and question boxes are answered
 * with MessageBox::setNextAnswer. The results are read back from three places: the document
 * (groups, auctions, current group), the tree's item labels, and MessageBox::shown(). The cases
 * cover label counts, which buttons each kind of item enables, list filtering, naming and limit
 * rules, deletion, rebuilding the tree, and dropping and dragging addresses.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include "panel_test_fixture.h"
#include "ui/panels/group_dialogs.h"
#include "ui/panels/group_view.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::GroupView;

namespace {

// Key of the exclusion group. Its auctions are counted under its own top-level item and not under
// the root: seven "m" auctions plus three of these still give the root a count of 7.
constexpr const char* kExclusion = "__DEF_IGNORE__";

class GroupViewTest : public ::testing::Test, public test::PanelFixture {
protected:
    GroupView& view() { return m_panels->groupView(); }
    // The labels of the root's children, in tree order.
    QStringList childLabels() {
        QStringList labels;
        // Only the root's children are walked, so the exclusion item, which is a sibling of the
        // root, never appears in this list.
        QTreeWidgetItem* root = view().rootItem();
        for (int i = 0; i < root->childCount(); ++i) labels << root->child(i)->text(0);
        return labels;
    }
    // The queued action runs on the next dialog that DialogRunner shows, so it must be set before
    // newGroup or editGroup is called. The reference dynamic_cast throws std::bad_cast if that
    // dialog is not a DlgEditGroup.
    static void typeName(const QString& name) {
        ui::DialogRunner::setNextAction([name](QDialog& dialog) {
            auto& edit = dynamic_cast<ui::DlgEditGroup&>(dialog);
            edit.nameField().setText(name);
            edit.accept();
        });
    }
};

// The main group gets 4 of the "m" auctions and Books gets 3, so the root shows 4+3=7. Deleting z1
// leaves apple listed with a count of 0. The children sort apple before Books because case is
// ignored; a plain byte order would put "B" before "a".
TEST_F(GroupViewTest, LabelsCountAuctionsAndShowLimits) {
    for (int i = 0; i < 7; ++i) add("m" + std::to_string(i), i < 4 ? "" : "Books");
    for (int i = 0; i < 3; ++i) add("x" + std::to_string(i), kExclusion);
    add("z1", "apple");
    m_doc.DeleteAuctions({m_doc.findAuction("z1")});
    // The limit is set before open(), so the tree picks up the suffix when it is first built.
    m_doc.setGroupLimits("Books", 2, false);
    open();
    QTreeWidget& tree = view().tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("全てのグループ (7)"));
    // The exclusion group stands beside the root, not under it.
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("除外対象 (3)"));
    // The main group first, then the others without regard to letter case.
    EXPECT_EQ(childLabels(),
              (QStringList{QStringLiteral("メイングループ (4)"), QStringLiteral("apple (0)"),
                           QStringLiteral("Books (3) - 2個だけ落札")}));

    // A new auction changes the counts.
    m_doc.AddAuction("n1");
    // An auction added without a group falls into the main group, so the root goes from 7 to 8 and
    // the main group from 4 to 5.
    EXPECT_EQ(view().labelOf(std::nullopt), QStringLiteral("全てのグループ (8)"));
    EXPECT_EQ(view().labelOf(std::string()), QStringLiteral("メイングループ (5)"));
}

TEST_F(GroupViewTest, ButtonsFollowTheKindOfItem) {
    add("a1", "Zed");
    open();
    struct Case {
        std::optional<std::string> group;
        GroupView::Kind kind;
        bool edit, remove, limit;
    };
    // Expected state for each item kind. New stays enabled everywhere. Edit and delete are enabled
    // only for user groups. Limit is enabled for the main group and user groups but not for the
    // root or the exclusion group.
    const Case cases[] = {
        {std::nullopt, GroupView::Kind::Root, false, false, false},
        {std::string(), GroupView::Kind::Main, false, false, true},
        {std::string(kExclusion), GroupView::Kind::Exclusion, false, false, false},
        {std::string("Zed"), GroupView::Kind::User, true, true, true},
    };
    for (const Case& c : cases) {
        // selectGroup reports whether an item with that key was found. If it were not found, the
        // checks below would read a stale selection.
        ASSERT_TRUE(view().selectGroup(c.group));
        EXPECT_EQ(view().selectedKind(), c.kind);
        EXPECT_TRUE(view().newButton().isEnabled());
        EXPECT_EQ(view().editButton().isEnabled(), c.edit);
        EXPECT_EQ(view().deleteButton().isEnabled(), c.remove);
        EXPECT_EQ(view().limitButton().isEnabled(), c.limit);
    }
}

TEST_F(GroupViewTest, SelectionFiltersTheAuctionList) {
    add("a1", "");
    add("a2", "cars");
    add("a3", "cars");
    add("a4", kExclusion);
    open();
    // Of the four auctions, a4 sits in the exclusion group, so the unfiltered list shows 3.
    EXPECT_EQ(listed(), 3u);
    view().selectGroup(std::string("cars"));
    EXPECT_EQ(m_doc.currentGroup(), m_doc.groups().find("cars"));
    EXPECT_EQ(listed(), 2u);
    EXPECT_EQ(m_window->groupPaneText(), QStringLiteral("cars"));
    view().selectGroup(std::string(kExclusion));
    EXPECT_EQ(listed(), 1u);
    EXPECT_EQ(m_window->groupPaneText(), QStringLiteral("除外対象"));
    // The root shows everything but the excluded auctions.
    view().selectGroup(std::nullopt);
    EXPECT_EQ(m_doc.currentGroup(), nullptr);
    EXPECT_EQ(listed(), 3u);
    // The pane text for the root includes its trailing full-width spaces, so the comparison is
    // exact on them.
    EXPECT_EQ(m_window->groupPaneText(), QStringLiteral("全てのグループ　　　"));
}

TEST_F(GroupViewTest, NewGroupRefusesDuplicatesButNotOtherCase) {
    add("a1", "Cars");
    open();
    view().selectGroup(std::string());
    typeName(QStringLiteral("Cars"));
    // Typing an existing key makes newGroup show a single duplicate-name message and add nothing,
    // so the group count stays at 3.
    view().newGroup();
    EXPECT_EQ(ui::MessageBox::shown(),
              QStringList{QStringLiteral("既に同じグループ名があります。")});
    EXPECT_EQ(m_doc.groups().size(), 3u);

    // Keys compare with case, so this is another group; it sorts without case.
    typeName(QStringLiteral("cars"));
    view().newGroup();
    typeName(QStringLiteral("Bikes"));
    view().newGroup();
    EXPECT_NE(m_doc.groups().find("cars"), nullptr);
    // "Cars" and "cars" both stay in the tree, and the sort ignores case, so Bikes comes before
    // both.
    EXPECT_EQ(childLabels(),
              (QStringList{QStringLiteral("メイングループ (0)"), QStringLiteral("Bikes (0)"),
                           QStringLiteral("Cars (1)"), QStringLiteral("cars (0)")}));
    // The selection stays where it was.
    EXPECT_EQ(view().selectedKind(), GroupView::Kind::Main);
}

TEST_F(GroupViewTest, GroupNameDialogRefusesReservedAndUnencodableNames) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("__mine"),
         QStringLiteral("\"__\"で始まるグループ名は指定できません。（予約グループ名）")},
        {QStringLiteral("emoji \U0001F600"),
         QStringLiteral("Shift_JISで表せない文字は使えません。")},
    };
    for (const auto& [name, message] : cases) {
        ui::MessageBox::clearShown();
        // A fresh dialog is built for each case. Its OK button is disabled while the name field is
        // empty and enables as soon as text is typed.
        ui::DlgEditGroup dialog(m_settings, {});
        EXPECT_FALSE(dialog.okButton().isEnabled());
        dialog.nameField().setText(name);
        EXPECT_TRUE(dialog.okButton().isEnabled());
        // accept() runs the validation, so a refused name leaves the result short of Accepted and
        // shows exactly one message.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << name.toStdString();
        EXPECT_EQ(ui::MessageBox::shown(), QStringList{message});
    }
    ui::DlgEditGroup dialog(m_settings, {});
    dialog.nameField().setText(QStringLiteral("日本語"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // name() is compared with the toEngine form of the text, not with the QString itself.
    EXPECT_EQ(dialog.name(), ui::toEngine(QStringLiteral("日本語")));
}

TEST_F(GroupViewTest, RenameMovesTheItemAndRefusesATakenName) {
    add("a1", "alpha");
    add("a2", "omega");
    open();
    view().selectGroup(std::string("alpha"));
    typeName(QStringLiteral("omega"));
    // Renaming to a taken key is refused with the duplicate message, and alpha keeps its place.
    view().editGroup();
    EXPECT_EQ(ui::MessageBox::shown(),
              QStringList{QStringLiteral("既に同じグループ名があります。")});
    EXPECT_NE(m_doc.groups().find("alpha"), nullptr);

    typeName(QStringLiteral("zulu"));
    // A successful rename moves a1 to zulu, re-sorts zulu after omega, and keeps the renamed item
    // selected.
    view().editGroup();
    EXPECT_EQ(m_doc.groups().find("alpha"), nullptr);
    EXPECT_EQ(m_doc.findAuction("a1")->GroupName.key(), "zulu");
    EXPECT_EQ(childLabels(),
              (QStringList{QStringLiteral("メイングループ (0)"), QStringLiteral("omega (1)"),
                           QStringLiteral("zulu (1)")}));
    EXPECT_EQ(view().selectedGroup(), std::optional<std::string>("zulu"));
}

TEST_F(GroupViewTest, DeleteAsksThenSelectsTheNextSibling) {
    add("a1", "alpha");
    add("b1", "beta");
    add("b2", "beta");
    open();
    view().selectGroup(std::string("alpha"));
    ui::MessageBox::setNextAnswer(QMessageBox::No);
    // Answering No cancels the deletion, so alpha is still found afterwards.
    view().deleteGroup();
    EXPECT_NE(m_doc.groups().find("alpha"), nullptr);

    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    view().deleteGroup();
    EXPECT_EQ(m_doc.groups().find("alpha"), nullptr);
    // The auctions of the deleted group move to the main group (empty key), which raises the main
    // group's count to 1.
    EXPECT_EQ(m_doc.findAuction("a1")->GroupName.key(), "");
    // The next sibling is chosen and the list shows it.
    EXPECT_EQ(view().selectedGroup(), std::optional<std::string>("beta"));
    EXPECT_EQ(m_doc.currentGroup(), m_doc.groups().find("beta"));
    EXPECT_EQ(listed(), 2u);
    EXPECT_EQ(view().labelOf(std::string()), QStringLiteral("メイングループ (1)"));

    // The last child falls back to its previous sibling.
    ui::MessageBox::setNextAnswer(QMessageBox::Yes);
    // beta is now the last child, so the selection falls back to the previous sibling, which is
    // the main group. The main group now holds a1, b1 and b2, so 3 auctions are listed.
    view().deleteGroup();
    EXPECT_EQ(view().selectedKind(), GroupView::Kind::Main);
    EXPECT_EQ(listed(), 3u);
}

TEST_F(GroupViewTest, WinLimitDialogRefusesBadNumbersAndSetsTheSuffix) {
    // "99999999999" is refused with the same message as non-numeric text, while "-1" parses and is
    // refused as below zero.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("two"), QStringLiteral("整数を入力してください。")},
        {QStringLiteral("99999999999"), QStringLiteral("整数を入力してください。")},
        {QStringLiteral("-1"), QStringLiteral("0以上の数を入力してください。")},
    };
    for (const auto& [text, message] : refused) {
        ui::MessageBox::clearShown();
        ui::DlgMaxBuyItems dialog(m_settings, 0, false);
        dialog.maxWinsField().setText(text);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << text.toStdString();
        EXPECT_EQ(ui::MessageBox::shown(), QStringList{message});
    }

    add("a1", "cars");
    open();
    view().selectGroup(std::string("cars"));
    // Each call queues an action for the next DlgMaxBuyItems dialog. It fills in the count and the
    // leading checkbox, then accepts.
    auto setLimit = [](const QString& value, bool countLeading) {
        ui::DialogRunner::setNextAction([value, countLeading](QDialog& dialog) {
            auto& limit = dynamic_cast<ui::DlgMaxBuyItems&>(dialog);
            limit.maxWinsField().setText(value);
            limit.countLeadingBox().setChecked(countLeading);
            limit.accept();
        });
    };
    setLimit(QStringLiteral("2"), true);
    view().limitGroup();
    const core::Group* cars = m_doc.groups().find("cars");
    EXPECT_EQ(cars->MaxWins, 2);
    // A checked box is stored as 1 in CountLeadingAsWon.
    EXPECT_EQ(cars->CountLeadingAsWon, 1);
    EXPECT_EQ(view().labelOf(std::string("cars")), QStringLiteral("cars (1) - 2個だけ落札"));
    setLimit(QStringLiteral("0"), false);
    view().limitGroup();
    // A limit of 0 removes the suffix from the label.
    EXPECT_EQ(view().labelOf(std::string("cars")), QStringLiteral("cars (1)"));

    // The main group takes a limit too; the exclusion group does not.
    view().selectGroup(std::string());
    setLimit(QStringLiteral("1"), false);
    view().limitGroup();
    EXPECT_EQ(m_doc.groups().mainGroup()->MaxWins, 1);
    view().selectGroup(std::string(kExclusion));
    setLimit(QStringLiteral("5"), false);
    view().limitGroup();
    // The exclusion group's MaxWins stays at 0 after limitGroup, whatever value was queued.
    EXPECT_EQ(m_doc.groups().exclusionGroup()->MaxWins, 0);
}

TEST_F(GroupViewTest, OpeningAnotherListRebuildsTheTree) {
    add("a1", "old");
    open();
    view().selectGroup(std::string("old"));
    // Clearing the document rebuilds the tree: the old item disappears, the selection returns to
    // the root, and the root count drops to 0.
    m_doc.deleteContents();
    EXPECT_EQ(view().itemOf("old"), nullptr);
    EXPECT_EQ(view().selectedKind(), GroupView::Kind::Root);
    EXPECT_EQ(view().labelOf(std::nullopt), QStringLiteral("全てのグループ (0)"));
}

}  // namespace

namespace {

TEST_F(GroupViewTest, DroppedAddressesJoinTheGroupDroppedOn) {
    add("a1", "cars");
    open();
    std::vector<std::string> imported;
    const core::Group* takeInDuringImport = nullptr;
    // The importer lambda records the addresses it receives and the take-in group that is in
    // effect while it runs. This lets the test check the group after the call has returned.
    m_panels->setListingImporter([&](const std::vector<std::string>& urls) {
        imported = urls;
        takeInDuringImport = m_doc.groups().takeIn();
    });
    // An item page address is added directly as auction b123 in the group it was dropped on,
    // without going through the importer.
    view().dropAddress("cars",
                       QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/b123"));
    ASSERT_NE(m_doc.findAuction("b123"), nullptr);
    EXPECT_EQ(m_doc.findAuction("b123")->GroupName.key(), "cars");
    EXPECT_EQ(view().labelOf(std::string("cars")), QStringLiteral("cars (2)"));
    // The take-in group is given back.
    EXPECT_EQ(m_doc.groups().takeIn(), nullptr);

    view().dropAddress(kExclusion,
                       QStringLiteral("http://search.auctions.sorvikan.test/search?p=camera"));
    EXPECT_EQ(imported,
              std::vector<std::string>{"http://search.auctions.sorvikan.test/search?p=camera"});
    // A search address goes to the importer, and the take-in group during that import is the
    // exclusion group.
    EXPECT_EQ(takeInDuringImport, m_doc.groups().exclusionGroup());

    ui::MessageBox::clearShown();
    // An address the site does not recognise shows one message and adds nothing, so only a1 and
    // b123 remain.
    view().dropAddress("cars", QStringLiteral("http://elsewhere.example/jp/auction/z1"));
    EXPECT_EQ(
        ui::MessageBox::shown(),
        QStringList{QStringLiteral("指定されたURLはYahoo! Auction ページとして認識できません。")});
    EXPECT_EQ(m_doc.auctions().size(), 2u);
}

TEST_F(GroupViewTest, DragsAreRefusedOverTheRoot) {
    add("a1", "cars");
    open();
    // The window must be shown so that visualItemRect gives real geometry. The ASSERT below stops
    // the test if it does not.
    m_window->show();
    QApplication::processEvents();
    QTreeWidget& tree = view().tree();
    ASSERT_FALSE(tree.visualItemRect(view().itemOf("cars")).isEmpty());
    QMimeData mime;
    mime.setText(QStringLiteral("http://page.auctions.sorvikan.test/jp/auction/b1"));
    auto dragOver = [&](QTreeWidgetItem* item) {
        const QPoint at = tree.visualItemRect(item).center();
        // A drag-enter followed by a drag-move is sent synchronously to the viewport. Whether the
        // move event was accepted is the tree's answer for the item under the point.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        return move.isAccepted();
    };
    // Over the root, the drag is refused and no item is highlighted. Over a group item, the drag
    // is accepted and that item is highlighted.
    EXPECT_FALSE(dragOver(view().rootItem()));
    EXPECT_EQ(view().tree().dropHighlight(), nullptr);
    EXPECT_TRUE(dragOver(view().itemOf("cars")));
    EXPECT_EQ(view().tree().dropHighlight(), view().itemOf("cars"));
}

}  // namespace
