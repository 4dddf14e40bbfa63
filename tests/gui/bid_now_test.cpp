/*
 * Drives the bid-now and bid-test commands through the window fixture. Each test opens the window
 * with network on or off, selects auctions, may queue an answer for the next message box, then
 * triggers a command id. The assertions then read which boxes and dialogs were recorded, and each
 * auction's bid status.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "bid_window_fixture.h"
#include "ui/command_ids.h"

using namespace sorvikan;
using ui::DialogRunner;
using ui::MessageBox;

namespace {

const QString kQuestion = QStringLiteral("今入札します。\nよろしいですか？");
const QString kNoAmount =
    QStringLiteral("入札価格が設定されていません。入札予約コマンドで価格を設定してください。");
const QString kSelect = QStringLiteral("オークションを選択してください。");

class BidNowTest : public guitest::BidWindowFixture {
protected:
    // Three auctions with reserved amounts; no account, so nothing signs in by itself.
    void SetUp() override {
        // Each item ends an hour after kNow at current price 1000, and setReservation(600, 2000)
        // gives BidTime 600 and BidPrice 2000, which the Failed case reads back.
        for (const char* id : {"n1", "n2", "n3"}) {
            core::AucItem* item = add(id, kNow.addSeconds(3600), 1000);
            item->setReservation(600, 2000);
            m_items.push_back(item);
        }
    }
    std::vector<core::AucItem*> m_items;
};

TEST_F(BidNowTest, NoIsTheDefaultAnswer) {
    open(true);
    select(m_items);
    trigger(ui::cmd::BidNow);  // unattended: the box answers its default button
    // Only the question appears, and declining leaves every item at None with no job started.
    EXPECT_EQ(MessageBox::shown(), QStringList{kQuestion});
    for (const core::AucItem* item : m_items) EXPECT_EQ(item->BidValue, core::BidStatus::None);
    EXPECT_EQ(m_jobs->activeJobs(), 0u);
}

TEST_F(BidNowTest, OneAuctionWithoutAmountStopsTheWholeSelection) {
    // The middle item loses its reservation, so the whole three-item selection is refused after
    // the Yes: kNoAmount follows the question and no item starts.
    m_items[1]->cancelReservation();
    open(true);
    select(m_items);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger(ui::cmd::BidNow);
    EXPECT_EQ(MessageBox::shown(), (QStringList{kQuestion, kNoAmount}));
    for (const core::AucItem* item : m_items) EXPECT_EQ(item->BidValue, core::BidStatus::None);
    EXPECT_EQ(m_jobs->activeJobs(), 0u);

    // The bid test refuses the same selection before any window opens.
    MessageBox::clearShown();
    trigger(ui::cmd::BidTest);
    EXPECT_EQ(MessageBox::shown(), QStringList{kNoAmount});
    // No dialog opened and an enabled window show that the refusal comes before any progress
    // window.
    EXPECT_TRUE(DialogRunner::opened().isEmpty());
    EXPECT_TRUE(m_window->isEnabled());

    MessageBox::clearShown();
    // With nothing selected, the bid test shows kSelect instead of kNoAmount.
    select({});
    trigger(ui::cmd::BidTest);
    EXPECT_EQ(MessageBox::shown(), QStringList{kSelect});
}

TEST_F(BidNowTest, YesBidsEverySelectedAuctionAtOnce) {
    open(true);
    // Only the first and third are selected, so the second stays None; EXPECT_GE allows other jobs
    // beside these two bids.
    select({m_items[0], m_items[2]});
    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger(ui::cmd::BidNow);
    EXPECT_EQ(m_items[0]->BidValue, core::BidStatus::Running);
    EXPECT_EQ(m_items[1]->BidValue, core::BidStatus::None);
    EXPECT_EQ(m_items[2]->BidValue, core::BidStatus::Running);
    EXPECT_GE(m_jobs->activeJobs(), 2u);
    // No site answers (a closed loopback port): both end as failed, with the reason kept.
    ASSERT_TRUE(test::waitUntil([&] {
        return m_items[0]->BidValue != core::BidStatus::Running &&
               m_items[2]->BidValue != core::BidStatus::Running;
    }));
    // A failed bid keeps the reserved 2000 yen and 600 seconds and leaves a non-empty reason.
    for (const core::AucItem* item : {m_items[0], m_items[2]}) {
        EXPECT_EQ(item->BidValue, core::BidStatus::Failed);
        EXPECT_FALSE(item->BidMsg.empty());
        EXPECT_EQ(item->BidPrice, 2000);
        EXPECT_EQ(item->BidTime, 600);
    }
}

TEST_F(BidNowTest, WithoutNetworkTheBidCommandsAreOff) {
    // open(false) opens without network; each bid command and Login must stay disabled after being
    // triggered, with no box or dialog.
    open(false);
    select(m_items);
    for (int id : {ui::cmd::BidNow, ui::cmd::BidTest, ui::cmd::Login}) {
        trigger(id);
        EXPECT_FALSE(m_window->commands().action(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(DialogRunner::opened().isEmpty());
}

}  // namespace
