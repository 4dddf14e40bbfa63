/*
 * Tests the reservation dialogs and the commands around them. For the single-auction dialog it
 * covers the OK checks and the values it proposes; it also covers the amount field's comma
 * rewriting, the several-auction dialog, and the absolute-time dialog with its conversion to
 * seconds before the end. The reserve, reserve-many and cancel commands are tested on the main
 * window. Dialogs are either built directly with the fixture's settings and clock, or opened by a
 * command, in which case DialogRunner runs a queued action on them. MessageBox records every text
 * shown and answers from queued answers, so each case can check the exact order of boxes.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <vector>

#include "bid_window_fixture.h"
#include "ui/bidding/reservation_dialogs.h"
#include "ui/command_ids.h"

using namespace sorvikan;
using core::OleDate;
using ui::MessageBox;

namespace {

// Compared exactly with what MessageBox records; the rows show kShortNotice is asked for 59
// seconds or fewer and not for 60.
const QString kShortNotice = QStringLiteral(
    "ギリギリの時間を指定されているようです。\n\nサーバーの混雑により、直前の入札は受け付けられない"
    "可能性があります。\nそれでもよろしいですか？");
const QString kNeedInteger = QStringLiteral("整数を入力してください。");
const QString kBadAmount = QStringLiteral("入札価格が正しくありません。");
const QString kBelowPrice = QStringLiteral("現在価格より低い金額を指定しても入札できません。");

class BidReservationTest : public guitest::BidWindowFixture {};

// The dialogs' check on OK, in its order: integer seconds, the short-notice question, then the
// amount (commas dropped) against zero and the lowest acceptable amount (here 1,000 yen).
TEST_F(BidReservationTest, SingleDialogChecksTimeThenAmount) {
    // One row per OK press: the text put in both fields, the answers queued for boxes, whether the
    // dialog accepts, the values it must then report, the boxes it must show in order, and the
    // field left selected on refusal.
    struct Case {
        const char* seconds;
        const char* amount;
        std::vector<QMessageBox::StandardButton> answers;
        bool accepted;
        std::int32_t wantSeconds;
        std::int32_t wantAmount;
        QStringList shown;
        const char* refusedField;  // the field selected for the user to correct
    };
    // Rows worth tracing: 59 asks, and answering No rejects before the amount is checked. 0 and
    // -30 also ask and are accepted after Yes, while "1分" and empty text are not integers.
    // "1,2,3,4" drops every comma to give 1234, and "12,000円" is accepted as 12000. 999 is below
    // the 1000 price. 99999999999 does not fit an int32 and counts as a bad amount. The 59/999 row
    // shows the amount check still runs after the question is answered Yes.
    const std::vector<Case> cases = {
        {"60", "1,000", {}, true, 60, 1000, {}, nullptr},
        {"59", "2,500", {QMessageBox::Yes}, true, 59, 2500, {kShortNotice}, nullptr},
        {"59", "2,500", {QMessageBox::No}, false, 0, 0, {kShortNotice}, nullptr},
        {"0", "5000", {QMessageBox::Yes}, true, 0, 5000, {kShortNotice}, nullptr},
        {"-30", "5000", {QMessageBox::Yes}, true, -30, 5000, {kShortNotice}, nullptr},
        {"1分", "5000", {}, false, 0, 0, {kNeedInteger}, "seconds"},
        {"", "5000", {}, false, 0, 0, {kNeedInteger}, "seconds"},
        {"60", "999", {}, false, 0, 0, {kBelowPrice}, "amount"},
        {"60", "abc", {}, false, 0, 0, {kBadAmount}, "amount"},
        {"60", "0", {}, false, 0, 0, {kBadAmount}, "amount"},
        {"120", "1,2,3,4", {}, true, 120, 1234, {}, nullptr},
        {"120", "12,000円", {}, true, 120, 12000, {}, nullptr},
        {"59", "999", {QMessageBox::Yes}, false, 0, 0, {kShortNotice, kBelowPrice}, "amount"},
        {"60", "99999999999", {}, false, 0, 0, {kBadAmount}, "amount"},
    };
    core::AucItem* item = add("r1", kNow.addSeconds(3600), 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " / " + c.amount);
        // DefaultTime is reset to 77 every round so a refused row can be told apart, since only an
        // accepted dialog stores its seconds there.
        m_settings.setInt("BidDialog", "DefaultTime", 77);
        MessageBox::clearShown();
        for (auto answer : c.answers) MessageBox::setNextAnswer(answer);
        // A new dialog per row keeps one row's field text and result from reaching the next.
        ui::DlgBidReserves dialog(*item, m_settings, m_clock);
        dialog.secondsField().setText(QString::fromUtf8(c.seconds));
        // Typed text is rewritten with commas; set it unformatted as a paste would leave it.
        dialog.amountField().blockSignals(true);
        dialog.amountField().setText(QString::fromUtf8(c.amount));
        dialog.amountField().blockSignals(false);
        // accept() runs the checks; a refusal leaves the result other than Accepted.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(MessageBox::shown(), c.shown);
        if (c.accepted) {
            EXPECT_EQ(dialog.seconds(), c.wantSeconds);
            EXPECT_EQ(dialog.amount(), c.wantAmount);
            EXPECT_EQ(m_settings.getInt("BidDialog", "DefaultTime", 0), c.wantSeconds);
        } else {
            EXPECT_EQ(m_settings.getInt("BidDialog", "DefaultTime", 0), 77);
        }
        // The refused field has its whole text selected, ready to be typed over.
        if (c.refusedField) {
            QLineEdit& field = std::string(c.refusedField) == "amount" ? dialog.amountField()
                                                                       : dialog.secondsField();
            EXPECT_EQ(field.selectedText(), field.text());
        }
    }
}

// fresh has HasReserve set and no reservation, so it proposes DefaultTime's 45 seconds, an amount
// of 0, a prefixed 12,345 price and its end in the window's date format. reserved proposes its own
// 90 seconds and amount with commas, and an empty price line.
TEST_F(BidReservationTest, SingleDialogProposesStoredOrDefaultValues) {
    core::AucItem* fresh = add("p1", OleDate::fromParts(2026, 12, 20, 21, 5, 0), 12345);
    fresh->HasReserve = 1;
    core::AucItem* reserved = add("p2", kNow.addSeconds(600), 0);
    reserved->setReservation(90, 1234567);

    m_settings.setInt("BidDialog", "DefaultTime", 45);
    ui::DlgBidReserves first(*fresh, m_settings, m_clock);
    EXPECT_EQ(first.secondsField().text(), QStringLiteral("45"));
    EXPECT_EQ(first.amountField().text(), QStringLiteral("0"));
    EXPECT_EQ(first.priceField().text(), QStringLiteral("(最) 12,345"));
    EXPECT_EQ(first.endTimeField().text(), QStringLiteral("12月20日(日) 21時05分"));

    ui::DlgBidReserves second(*reserved, m_settings, m_clock);
    EXPECT_EQ(second.secondsField().text(), QStringLiteral("90"));
    EXPECT_EQ(second.amountField().text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(second.priceField().text(), QString());
}

// Each setText fires the rewrite: existing commas are dropped and digits regrouped, "abc" becomes
// 0, empty stays empty, and the cursor is put at the end.
TEST_F(BidReservationTest, AmountIsRewrittenWithCommasWhileTyping) {
    core::AucItem* item = add("t1", kNow.addSeconds(3600));
    ui::DlgBidReserves dialog(*item, m_settings, m_clock);
    QLineEdit& amount = dialog.amountField();
    const std::vector<std::pair<const char*, const char*>> typed = {
        {"1234567", "1,234,567"}, {"12,34", "1,234"}, {"abc", "0"}, {"", ""}, {"1,0000", "10,000"}};
    for (const auto& [text, shown] : typed) {
        amount.setText(QString::fromUtf8(text));
        EXPECT_EQ(amount.text(), QString::fromUtf8(shown)) << text;
        EXPECT_EQ(amount.cursorPosition(), amount.text().size());
    }
}

// The floor is the highest current price among the items (5,000, not 1,000). The dialog starts at
// 0 yen and 60 seconds; 4999 is refused with kBelowPrice, while 5000 is accepted.
TEST_F(BidReservationTest, MultiDialogNeedsTheHighestCurrentPrice) {
    core::AucItem* cheap = add("m1", kNow.addSeconds(3600), 1000);
    core::AucItem* dear = add("m2", kNow.addSeconds(7200), 5000);
    ui::DlgBidReserveMulti dialog({cheap, dear}, m_settings);
    EXPECT_EQ(dialog.priceField().text(), QStringLiteral("5,000"));
    EXPECT_EQ(dialog.amountField().text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.secondsField().text(), QStringLiteral("60"));

    dialog.amountField().setText(QStringLiteral("4999"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(MessageBox::shown(), QStringList{kBelowPrice});

    dialog.amountField().setText(QStringLiteral("5000"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.amount(), 5000);
}

// The three ends are one second ago, exactly kNow and invalid. Only the one already past is
// refused; an end equal to now and an unknown end both open DlgBidReserves without a box.
TEST_F(BidReservationTest, ReserveCommandRefusesEndedAuctionsButNotThisSecond) {
    // With an account name restored, the id prompt seen in the test without one does not appear.
    m_doc.restoreAccount("buyer", {});
    core::AucItem* endedSecondAgo = add("e1", kNow.addSeconds(-1));
    core::AucItem* endingNow = add("e2", kNow);
    core::AucItem* unknownEnd = add("e3", OleDate::invalid());
    open(false);

    select({endedSecondAgo});
    trigger(ui::cmd::Reserve);
    EXPECT_EQ(MessageBox::shown(),
              QStringList{QStringLiteral("このオークションは既に終了しています。")});
    EXPECT_TRUE(ui::DialogRunner::opened().isEmpty());

    for (core::AucItem* item : {endingNow, unknownEnd}) {
        MessageBox::clearShown();
        ui::DialogRunner::clearOpened();
        select({item});
        trigger(ui::cmd::Reserve);
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << item->AuctionId;
        EXPECT_EQ(ui::DialogRunner::opened(), QStringList{QStringLiteral("DlgBidReserves")});
    }

    // Several at once takes ended auctions too.
    MessageBox::clearShown();
    select({endedSecondAgo, endingNow});
    // ReserveMany does not check end times: the queued action enters 3000 and accepts, and both
    // items take that price.
    ui::DialogRunner::setNextAction([](QDialog& dialog) {
        static_cast<ui::DlgBidReserveMulti&>(dialog).amountField().setText(QStringLiteral("3000"));
        dialog.accept();
    });
    trigger(ui::cmd::ReserveMany);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(endedSecondAgo->BidPrice, 3000);
    EXPECT_EQ(endingNow->BidPrice, 3000);
}

// Reserve wants exactly one auction, so no selection and two selected give the same selectOne
// text. ReserveMany with nothing selected gives the general selection message and opens no dialog.
TEST_F(BidReservationTest, ReserveCommandNeedsExactlyOneAuction) {
    m_doc.restoreAccount("buyer", {});
    core::AucItem* a = add("s1", kNow.addSeconds(3600));
    core::AucItem* b = add("s2", kNow.addSeconds(3600));
    open(false);
    const QString selectOne =
        QStringLiteral("入札予約したいオークションをひとつだけ選んでください。");
    for (const std::vector<core::AucItem*>& selection :
         {std::vector<core::AucItem*>{}, std::vector<core::AucItem*>{a, b}}) {
        MessageBox::clearShown();
        select(selection);
        trigger(ui::cmd::Reserve);
        EXPECT_EQ(MessageBox::shown(), QStringList{selectOne});
    }
    MessageBox::clearShown();
    select({});
    trigger(ui::cmd::ReserveMany);
    EXPECT_EQ(MessageBox::shown(), QStringList{QStringLiteral("オークションを選択してください。")});
    EXPECT_TRUE(ui::DialogRunner::opened().isEmpty());
}

// Accepting the reservation sets BidTime and BidPrice with the commas dropped, turns the Failed
// status back to None and keeps the old BidMsg. It also marks the document modified and stores 300
// as DefaultTime.
TEST_F(BidReservationTest, ReservingSetsTheItemAndReArmsIt) {
    m_doc.restoreAccount("buyer", {});
    core::AucItem* item = add("o1", kNow.addSeconds(3600), 2000);
    item->BidValue = core::BidStatus::Failed;
    item->BidMsg = "old failure";
    open(false);
    select({item});
    ui::DialogRunner::setNextAction([](QDialog& dialog) {
        auto& reserve = static_cast<ui::DlgBidReserves&>(dialog);
        reserve.secondsField().setText(QStringLiteral("300"));
        reserve.amountField().setText(QStringLiteral("2,100"));
        dialog.accept();
    });
    trigger(ui::cmd::Reserve);
    EXPECT_EQ(item->BidTime, 300);
    EXPECT_EQ(item->BidPrice, 2100);
    EXPECT_EQ(item->BidValue, core::BidStatus::None);
    EXPECT_EQ(item->BidMsg, "old failure");
    EXPECT_TRUE(m_doc.isModified());
    EXPECT_EQ(m_settings.getInt("BidDialog", "DefaultTime", 0), 300);

    // Cancelled dialog: nothing changes.
    m_doc.setModified(false);
    // The amount typed before reject must not reach the item or mark the document.
    ui::DialogRunner::setNextAction([](QDialog& dialog) {
        static_cast<ui::DlgBidReserves&>(dialog).amountField().setText(QStringLiteral("9,999"));
        dialog.reject();
    });
    trigger(ui::cmd::Reserve);
    EXPECT_EQ(item->BidPrice, 2100);
    EXPECT_FALSE(m_doc.isModified());
}

// No account here: Reserve shows the id prompt and opens the reservation dialog. The id dialog
// opens only once pending events run, so it is posted to the event loop rather than opened inside
// the command.
TEST_F(BidReservationTest, WithoutSiteIdTheReservationStillOpensThenTheIdDialog) {
    core::AucItem* item = add("i1", kNow.addSeconds(3600));
    open(false);
    select({item});
    trigger(ui::cmd::Reserve);
    EXPECT_EQ(MessageBox::shown(),
              QStringList{QStringLiteral("まずはじめに Yahoo! JAPAN ID を指定してください。")});
    EXPECT_EQ(ui::DialogRunner::opened(), QStringList{QStringLiteral("DlgBidReserves")});
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::DialogRunner::opened(),
              (QStringList{QStringLiteral("DlgBidReserves"), QStringLiteral("DlgEditUserId")}));
}

// Cancel with nothing selected shows its own prompt; with a selection it asks the question, and No
// leaves the price and the modified flag as they were.
TEST_F(BidReservationTest, CancelAsksAndAlwaysMarksTheListModified) {
    core::AucItem* reserved = add("c1", kNow.addSeconds(3600));
    reserved->setReservation(60, 5000);
    core::AucItem* plain = add("c2", kNow.addSeconds(3600));
    open(false);

    select({});
    trigger(ui::cmd::CancelReservation);
    EXPECT_EQ(MessageBox::shown(),
              QStringList{QStringLiteral("入札取消するオークションを選択してください。")});

    const QString question =
        QStringLiteral("選択されているオークションの入札予約を取り消します。\nよろしいですか？");
    MessageBox::clearShown();
    select({reserved, plain});
    MessageBox::setNextAnswer(QMessageBox::No);
    trigger(ui::cmd::CancelReservation);
    EXPECT_EQ(MessageBox::shown(), QStringList{question});
    EXPECT_EQ(reserved->BidPrice, 5000);
    EXPECT_FALSE(m_doc.isModified());

    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger(ui::cmd::CancelReservation);
    // Yes sets both price and seconds to 0 and marks the document modified.
    EXPECT_EQ(reserved->BidPrice, 0);
    EXPECT_EQ(reserved->BidTime, 0);
    EXPECT_TRUE(m_doc.isModified());

    // Nothing reserved among the selection: still a change of the list.
    m_doc.setModified(false);
    // plain has no reservation, yet Yes still marks the document modified.
    select({plain});
    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger(ui::cmd::CancelReservation);
    EXPECT_TRUE(m_doc.isModified());
}

// The proposal is the end minus the stored seconds: 22:00:00 minus 120 gives 21:58:00, which is
// ahead of the clock, so it is not red. With -1 the proposal is one minute after kNow.
TEST_F(BidReservationTest, AbsoluteTimeStartsFromTheStoredReservation) {
    const OleDate end = OleDate::fromParts(2026, 12, 17, 22, 0, 0);
    core::AucItem* item = add("a1", end);
    ui::DlgBidTimeAbs stored(end, 120, m_clock);
    EXPECT_EQ(stored.chosen(), OleDate::fromParts(2026, 12, 17, 21, 58, 0));
    EXPECT_FALSE(stored.clockShownRed());
    ui::DlgBidTimeAbs none(end, -1, m_clock);
    EXPECT_EQ(none.chosen(), kNow.addSeconds(60));

    // Stored seconds count only with a stored amount; typed values in the single dialog do not.
    item->BidTime = 300;
    ui::DlgBidReserves single(*item, m_settings, m_clock);
    single.secondsField().setText(QStringLiteral("10"));
    OleDate proposed;
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        proposed = static_cast<ui::DlgBidTimeAbs&>(dialog).chosen();
        dialog.reject();
    });
    // item has BidTime 300 but no amount, and the field holds 10; the proposal is still kNow plus
    // 60, and rejecting leaves the field at 10.
    single.chooseAbsoluteTime();
    EXPECT_EQ(proposed, kNow.addSeconds(60));
    EXPECT_EQ(single.secondsField().text(), QStringLiteral("10"));
}

// Accepting a moment writes end minus moment into the seconds field. 21:55:30 gives 270 and a day
// earlier gives 86400, while the end itself or a second after it gives 0. The amount field keeps
// 1,000 throughout.
TEST_F(BidReservationTest, AbsoluteMomentBecomesSecondsBeforeTheEnd) {
    const OleDate end = OleDate::fromParts(2026, 12, 17, 22, 0, 0);
    core::AucItem* item = add("a2", end);
    item->setReservation(60, 1000);
    const std::vector<std::pair<OleDate, const char*>> moments = {
        {OleDate::fromParts(2026, 12, 17, 21, 55, 30), "270"},
        {OleDate::fromParts(2026, 12, 16, 22, 0, 0), "86400"},
        {end, "0"},
        {OleDate::fromParts(2026, 12, 17, 22, 0, 1), "0"},
    };
    for (const auto& [moment, seconds] : moments) {
        ui::DlgBidReserves single(*item, m_settings, m_clock);
        // Structured bindings cannot be captured directly before C++20, hence the init-capture;
        // the copy outlives the loop step until chooseAbsoluteTime runs the action.
        ui::DialogRunner::setNextAction([moment = moment](QDialog& dialog) {
            auto& absolute = static_cast<ui::DlgBidTimeAbs&>(dialog);
            absolute.setChosen(moment);
            dialog.accept();
        });
        single.chooseAbsoluteTime();
        EXPECT_EQ(single.secondsField().text(), QString::fromUtf8(seconds));
        EXPECT_EQ(single.amountField().text(), QStringLiteral("1,000"));
    }
}

// 3600 seconds before an end one hour after kNow is kNow itself, not ahead, so the clock is red.
// One second later is ahead until the fake clock reaches that second and tick() checks again.
TEST_F(BidReservationTest, ClockTurnsRedOnceTheMomentIsNoLongerAhead) {
    const OleDate end = kNow.addSeconds(3600);
    ui::DlgBidTimeAbs dialog(end, 3600, m_clock);  // chosen: this very second
    EXPECT_TRUE(dialog.clockShownRed());
    dialog.setChosen(kNow.addSeconds(1));
    EXPECT_FALSE(dialog.clockShownRed());
    m_fakeClock->set(timePoint(kNow.addSeconds(1)));
    dialog.tick();
    EXPECT_TRUE(dialog.clockShownRed());
    EXPECT_FALSE(dialog.clockLabel().text().isEmpty());
}

// Job ends run while a dialog is open; one may remove the auction (an import's filter does).
TEST_F(BidReservationTest, AuctionRemovedWhileTheDialogIsOpenIsLeftAlone) {
    m_doc.restoreAccount("buyer", {});
    core::AucItem* gone = add("g1", kNow.addSeconds(3600));
    core::AucItem* kept = add("g2", kNow.addSeconds(3600));
    open(false);
    // Builds a dialog action that deletes the given auction and clears the modified flag, then
    // enters 5000 and accepts. The command thus finishes on an item that no longer exists.
    const auto removeThenAccept = [this](core::AucItem* item) {
        return [this, item](QDialog& dialog) {
            m_doc.DeleteAuctions({item});
            m_doc.setModified(false);
            static_cast<ui::BidReserveDialog&>(dialog).amountField().setText(
                QStringLiteral("5000"));
            dialog.accept();
        };
    };
    select({gone});
    ui::DialogRunner::setNextAction(removeThenAccept(gone));
    trigger(ui::cmd::Reserve);
    // The removed auction is gone, and nothing was written for it, since the document stays
    // unmodified.
    EXPECT_EQ(m_doc.findAuction("g1"), nullptr);
    EXPECT_FALSE(m_doc.isModified());

    core::AucItem* third = add("g3", kNow.addSeconds(3600));
    // The model is rebuilt so the newly added g3 can be selected.
    m_window->model().rebuild();
    select({kept, third});
    ui::DialogRunner::setNextAction(removeThenAccept(third));
    trigger(ui::cmd::ReserveMany);
    // kept still gets the 5000, while g3, deleted inside the dialog, is skipped.
    EXPECT_EQ(kept->BidPrice, 5000);
    EXPECT_EQ(m_doc.findAuction("g3"), nullptr);
}

}  // namespace
