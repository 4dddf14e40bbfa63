/*
 * Tests the debug dialog that exposes every field of one auction as text, plus separate date and
 * time pickers for the end time. The fixture fills b2 with known values; one test reads them back
 * from the dialog, edits several and checks the parsed values after OK. Another feeds each integer
 * field a bad value in turn and expects OK to be refused with one message and no field written.
 * The last checks that an invalid end time survives when its pickers are not touched.
 */
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include "dialog_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/dialogs/dlg_debug_item.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::DlgDebugItem;

namespace {

class DialogDebugItem : public dialogtest::DialogCommandTest {
protected:
    // Gives b2 distinct values for each field type (text, price, flag, end time, bid status,
    // message) so each can be read back from its own widget.
    DialogDebugItem() {
        core::AucItem& b2 = item("b2");
        b2.Title = ui::toEngine(QStringLiteral("古いカメラ"));
        b2.CurrentPrice = 1500;
        b2.HasReserve = 1;
        b2.EndTime = core::OleDate::fromParts(2026, 12, 20, 22, 15, 30);
        b2.BidValue = core::BidStatus::Failed;
        b2.BidMsg = "refused";
        b2.CommentBreak = 1;
    }
};

TEST_F(DialogDebugItem, ShowsEveryFieldAndWritesThemBack) {
    select({"b2"});
    recordRedraws();
    run<DlgDebugItem>(ui::cmd::DebugEditItem, [](DlgDebugItem& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("デバッグ用項目編集"));
        EXPECT_EQ(dialog.field("AuctionId")->text(), QStringLiteral("b2"));
        EXPECT_TRUE(dialog.field("AuctionId")->isReadOnly());
        EXPECT_EQ(dialog.field("Title")->text(), QStringLiteral("古いカメラ"));
        EXPECT_EQ(dialog.field("CurrentPrice")->text(), QStringLiteral("1500"));
        EXPECT_EQ(dialog.field("CommentBreak")->text(), QStringLiteral("1"));
        EXPECT_EQ(dialog.field("BidMsg")->text(), QStringLiteral("refused"));
        // The end time is split across two pickers: 2026-12-20 goes to the date picker and
        // 22:15:30 to the time picker.
        EXPECT_EQ(dialog.endDate().date(), QDate(2026, 12, 20));
        EXPECT_EQ(dialog.endTime().time(), QTime(22, 15, 30));
        dialog.field("Title")->setText(QStringLiteral("新しいカメラ"));
        // The surrounding spaces and the minus sign are accepted: " -2000 " is stored as -2000.
        dialog.field("CurrentPrice")->setText(QStringLiteral(" -2000 "));
        dialog.field("HasReserve")->setText(QStringLiteral("0"));
        // Typing 0 into BidValue is read as BidStatus::None.
        dialog.field("BidValue")->setText(QStringLiteral("0"));
        dialog.field("BidMsg")->clear();
        dialog.endTime().setTime(QTime(23, 59, 59));
        dialog.accept();
    });
    const core::AucItem& b2 = item("b2");
    EXPECT_EQ(ui::fromEngine(b2.Title), QStringLiteral("新しいカメラ"));
    EXPECT_EQ(b2.CurrentPrice, -2000);
    EXPECT_EQ(b2.HasReserve, 0);
    EXPECT_EQ(b2.BidValue, core::BidStatus::None);
    EXPECT_EQ(b2.BidMsg, "");
    // CommentBreak was not edited, so it keeps the 1 set by the fixture.
    EXPECT_EQ(b2.CommentBreak, 1);
    // The new end time combines the untouched date, 2026-12-20, with the edited time, 23:59:59.
    EXPECT_EQ(b2.EndTime, core::OleDate::fromParts(2026, 12, 20, 23, 59, 59));
    EXPECT_TRUE(m_doc.isModified());
    EXPECT_EQ(m_redrawn, std::vector<std::string>{"b2"});
}

TEST_F(DialogDebugItem, AnUnparsableNumberKeepsTheDialogOpen) {
    struct Case {
        const char* field;
        QString text;
    };
    // Each case is rejected by the integer check: a trailing letter, empty text, 40000 (too big
    // for 16 bits), -1 for CommentBreak, and 2147483648 (one past the largest 32-bit int).
    const Case cases[] = {
        {"BidPrice", QStringLiteral("12a")},     {"Quantity", QString()},
        {"HasReserve", QStringLiteral("40000")},  // beyond its 16 bits
        {"CommentBreak", QStringLiteral("-1")},  {"SellerRating", QStringLiteral("2147483648")},
    };
    select({"b2"});
    for (const Case& c : cases) {
        ui::MessageBox::clearShown();
        run<DlgDebugItem>(ui::cmd::DebugEditItem, [&c](DlgDebugItem& dialog) {
            dialog.field("Title")->setText(QStringLiteral("changed"));
            dialog.field(c.field)->setText(c.text);
            dialog.accept();
            // OK is refused, so the result stays Rejected and one message is shown; the dialog
            // must then be rejected to close.
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.field;
            EXPECT_EQ(ui::MessageBox::shown(),
                      QStringList{QStringLiteral("整数を入力してください。")});
            dialog.reject();
        });
        // Title was changed in the same dialog but is not written, so one bad field stops every
        // field from being written.
        EXPECT_EQ(ui::fromEngine(item("b2").Title), QStringLiteral("古いカメラ")) << c.field;
    }
    EXPECT_FALSE(m_doc.isModified());
}

TEST_F(DialogDebugItem, UntouchedPickersKeepAnInvalidEndTime) {
    item("a1").EndTime = core::OleDate::invalid();
    select({"a1"});
    run<DlgDebugItem>(ui::cmd::DebugEditItem, [](DlgDebugItem& dialog) {
        dialog.field("Region")->setText(QStringLiteral("東京都"));
        dialog.accept();
    });
    // An invalid end time stays Invalid when only another field is edited.
    EXPECT_EQ(item("a1").EndTime.status(), core::OleDate::Status::Invalid);
    EXPECT_EQ(ui::fromEngine(item("a1").Region), QStringLiteral("東京都"));
}

}  // namespace
