// Adding auctions by pasting or typing their addresses or IDs.

#include "ui/dnd/paste_add.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QUrl>

#include "core/cp932.h"
#include "list_window_fixture.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"

using namespace sorvikan;

namespace {

// Each test gets a PasteAdd bound to the list window; its wizard opener only records the listing
// pages it would open, so nothing leaves the test.
class PasteAddTest : public uitest::ListWindowFixture {
protected:
    PasteAddTest() {
        m_paste = new ui::PasteAdd(*m_window, m_context);
        m_paste->setImportWizardOpener(
            [this](const std::vector<std::string>& pages) { m_wizardPages = pages; });
        ui::DialogRunner::clearActions();
    }
    ~PasteAddTest() override {
        ui::DialogRunner::clearActions();
        // The clipboard belongs to the whole application and outlives the test, so it is emptied
        // here.
        QApplication::clipboard()->clear();
    }
    std::string itemUrl(const char* id) const {
        // Auction page address on the site's top host, in the form a pasted link would have.
        return "http://page." + m_context.site.siteTopHost + "/jp/auction/" + id;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& item : m_doc.auctions()) out.push_back(item->AuctionId);
        return out;
    }
    // Ctrl+V on the list: the list's own paste action (the text boxes keep theirs).
    void pressPaste() {
        QAction* paste = nullptr;
        for (QAction* action : m_window->listView().actions())
            if (action->shortcut() == QKeySequence(QKeySequence::Paste)) paste = action;
        ASSERT_NE(paste, nullptr);
        EXPECT_EQ(paste->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        paste->trigger();
    }

    ui::PasteAdd* m_paste = nullptr;
    std::vector<std::string> m_wizardPages;
};

TEST_F(PasteAddTest, CtrlVTakesOneOrManyAddressesAndIds) {
    struct Case {
        std::string clipboard;
        std::vector<std::string> added;
        int messages;
    };
    // Cases: one bare id; two addresses on separate lines with a trailing newline; two ids split
    // by a space; a good id next to junk; junk alone. Each case gives the ids it adds and the
    // number of messages it shows.
    const Case cases[] = {
        {"x100000001", {"x100000001"}, 0},
        {itemUrl("x100000002") + "\n" + itemUrl("x100000003") + "\n",
         {"x100000002", "x100000003"},
         0},
        {"s1000000001 s1000000002", {"s1000000001", "s1000000002"}, 0},
        // What is neither is named in one message; the rest is added all the same.
        {"x100000004 junk", {"x100000004"}, 1},
        {"hello world", {}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = ids();
        ui::MessageBox::clearShown();
        QApplication::clipboard()->setText(QString::fromStdString(c.clipboard));
        pressPaste();
        // Document order is not checked, so both lists are sorted before they are compared.
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::vector<std::string> now = ids();
        std::sort(expected.begin(), expected.end());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, expected) << c.clipboard;
        EXPECT_EQ(ui::MessageBox::shown().size(), c.messages) << c.clipboard;
    }
    // The junk message quotes the text it refused.
    EXPECT_TRUE(ui::MessageBox::shown().join(QString()).contains(QStringLiteral("hello")));
    // One auction pasted alone is selected, as a dropped one is.
    QApplication::clipboard()->setText(QStringLiteral("x100000009"));
    pressPaste();
    const std::vector<core::AucItem*> selected = m_window->selectedAuctions();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->AuctionId, "x100000009");
}

TEST_F(PasteAddTest, CopiedLinksAndListingPages) {
    auto* data = new QMimeData;
    data->setUrls({QUrl(QString::fromStdString(itemUrl("x200000001"))),
                   QUrl(QString::fromStdString(itemUrl("x200000002")))});
    QApplication::clipboard()->setMimeData(data);
    // Link data on the clipboard is read as URLs, and the return value counts the addresses taken:
    // 2 here.
    EXPECT_EQ(m_paste->pasteClipboard(), 2);
    EXPECT_NE(m_doc.findAuction("x200000001"), nullptr);
    EXPECT_NE(m_doc.findAuction("x200000002"), nullptr);

    const std::string listing = "http://search." + m_context.site.siteTopHost + "/search?p=lens";
    QApplication::clipboard()->setText(QString::fromStdString(listing));
    // A search page is not an auction; it is handed whole to the import wizard and still counts as
    // one.
    EXPECT_EQ(m_paste->pasteClipboard(), 1);
    EXPECT_EQ(m_wizardPages, std::vector<std::string>{listing});
}

TEST_F(PasteAddTest, AddCommandInTheMenusTakesTypedTextAndRefusesJunk) {
    // Offered in the edit menu and in the list's context menu.
    bool inEditMenu = false;
    // Finds the top menu holding the add command; if more than one holds it, the last one decides.
    for (QAction* top : m_window->menuBar()->actions())
        if (top->menu() &&
            top->menu()->actions().contains(m_window->commands().action(ui::cmd::AddAuctions)))
            inEditMenu = top->text() == QStringLiteral("編集(&E)");
    EXPECT_TRUE(inEditMenu);
    EXPECT_TRUE(m_window->contextMenu().actions().contains(
        m_window->commands().action(ui::cmd::AddAuctions)));

    // The clipboard's auctions are offered in the box.
    QApplication::clipboard()->setText(QStringLiteral("x300000001"));
    QString offered;
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        // The dialog's text box is found by its object name, "addresses".
        auto* box = dialog.findChild<QPlainTextEdit*>(QStringLiteral("addresses"));
        ASSERT_NE(box, nullptr);
        offered = box->toPlainText();
        box->setPlainText(QStringLiteral("x300000002\n") +
                          QString::fromStdString(itemUrl("x300000003")));
        dialog.accept();
    });
    m_window->commands().trigger(ui::cmd::AddAuctions);
    EXPECT_EQ(offered, QStringLiteral("x300000001"));
    EXPECT_NE(m_doc.findAuction("x300000002"), nullptr);
    EXPECT_NE(m_doc.findAuction("x300000003"), nullptr);
    // The offered text was replaced before accepting, so x300000001 is not added.
    EXPECT_EQ(m_doc.findAuction("x300000001"), nullptr);

    // Junk keeps the box open with a message; nothing is added.
    const std::size_t before = m_doc.auctions().size();
    bool stayedOpen = false;
    ui::MessageBox::clearShown();
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("addresses"))
            ->setPlainText(QStringLiteral("not an auction"));
        // accept() is refused on junk, so the result is not Accepted; reject() then closes the
        // dialog so the command can return.
        dialog.accept();
        stayedOpen = dialog.result() != QDialog::Accepted;
        dialog.reject();
    });
    m_window->commands().trigger(ui::cmd::AddAuctions);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(m_doc.auctions().size(), before);
}

TEST_F(PasteAddTest, EmptyListShowsHowToAddAuctions) {
    m_window->resize(900, 500);
    m_window->show();
    // The fixture's auctions a1 and b2 keep the hint hidden, and deleting both shows it.
    EXPECT_FALSE(m_window->emptyListHint().isVisible());
    m_doc.DeleteAuctions({m_doc.findAuction("a1"), m_doc.findAuction("b2")});
    EXPECT_TRUE(m_window->emptyListHint().isVisible());
    EXPECT_TRUE(m_window->emptyListHint().text().contains(QStringLiteral("Ctrl+V")));
    // A width over 200 shows the hint is laid out across the list, not squeezed.
    EXPECT_GT(m_window->emptyListHint().width(), 200);
    QApplication::clipboard()->setText(QStringLiteral("x400000001"));
    // Pasting one auction makes the list non-empty, which hides the hint again.
    m_paste->pasteClipboard();
    EXPECT_FALSE(m_window->emptyListHint().isVisible());
}

}  // namespace
