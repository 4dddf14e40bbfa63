/*
 * Tests BidEventTracker, which turns changes in the document's auctions and login state into a
 * sequence of BidEvents for its sinks, and BidNotifications, a sink that raises notifications. The
 * fixture signs in, adds one auction and keeps a tracker with a recording sink; its helpers set
 * what the tick, the job-end handlers or the user's commands leave in the document and then call
 * the matching tracker method (afterTick, bidEnded, itemInfoEnded, loginEnded). Each story runs on
 * a fresh auction and tracker primed with one empty afterTick, so every expected sequence opens
 * with Armed.
 */
#include "bidding/bid_events.h"

#include <gtest/gtest.h>

#include "bidding/bid_notifications.h"
#include "bidding_test_support.h"
#include "core/memory_settings.h"
#include "core/text_table.h"

namespace sorvikan::bidding {
namespace {

using testing::SchedulerFixture;

struct RecordingSink : BidEventSink {
    // Keeps every event in order, so a test can compare the sequence of kinds or read a single
    // event's reason.
    void onBidEvent(const BidEvent& event) override { events.push_back(event); }
    std::vector<BidEventKind> kinds() const {
        std::vector<BidEventKind> out;
        for (const BidEvent& e : events) out.push_back(e.kind);
        return out;
    }
    std::vector<BidEvent> events;
};

struct RecordingNotifier : Notifier {
    void notify(const Notification& notification) override { raised.push_back(notification); }
    std::vector<Notification> raised;
};

// The document's side of a job end as the completion handlers leave it, then the listener call.
class BidEventsTest : public SchedulerFixture {
public:
    BidEventsTest() {
        signIn();
        item = &addItem("a1", today(12, 0, 0), 30, 5000);
        item->Title = "camera";
        tracker = std::make_unique<BidEventTracker>(doc);
        tracker->addSink(&sink);
    }

    // A tick set the status and said so.
    void tickSets(core::BidStatus status) {
        // The status before the change goes to the tracker with the item, so it can tell what the
        // tick did.
        const core::BidStatus before = item->BidValue;
        item->BidValue = status;
        tracker->afterTick({{item, before}});
    }
    void bidStarts() { tickSets(core::BidStatus::Running); }
    // The user's commands, and any other change that marks the list modified.
    void userReserves(std::int32_t amount) { doc.reserveOne(*item, 30, amount); }
    void userCancels() { doc.cancelReservations({item}); }
    void edited() { doc.setModified(); }
    // Two ticks: the first sees the auction gone, the second sees it back, so the tracker has
    // looked at a list without it in between.
    void removedThenAddedAgain() {
        doc.DeleteAuctions({item});
        tracker->afterTick({});
        item = &addItem("a1", today(12, 0, 0), 30, 5000);
        tracker->afterTick({});
    }
    // The tracker last looked at a list without the auction; nothing looks between its return
    // and the next tick.
    void listOpenedBeforeTheTick() {
        doc.DeleteAuctions({item});
        tracker->afterTick({});
        // Unlike removedThenAddedAgain, no tick follows the re-add; the next tick is the first to
        // see the auction.
        item = &addItem("a1", today(12, 0, 0), 30, 5000);
    }
    void bidEnds(core::BidStatus status, std::string message = {}) {
        item->BidValue = status;
        item->BidMsg = std::move(message);
        // The last argument is false here; the cancelled-job story passes true.
        tracker->bidEnded(item->AuctionId, item, false);
    }
    void refreshShows(const std::string& leader, bool ended, std::int32_t price = 5000) {
        item->HighestBidder = leader;
        item->Ended = ended ? 1 : 0;
        item->CurrentPrice = price;
        // Marks the refresh done, as a finished item-info job leaves it, before the tracker looks
        // at the result.
        item->AucItemValue = core::JobStatus::Done;
        tracker->itemInfoEnded(*item, false);
    }

    core::AucItem* item = nullptr;
    std::unique_ptr<BidEventTracker> tracker;
    RecordingSink sink;
};

using K = BidEventKind;

TEST_F(BidEventsTest, ABidsStoryFromReservationToOutcome) {
    struct Case {
        const char* name;
        std::function<void(BidEventsTest&)> story;
        std::vector<K> expected;
    } cases[] = {
        {"won at the end",
         [](BidEventsTest& t) {
             t.bidStarts();
             t.bidEnds(core::BidStatus::Placed);
             // Leading while the auction runs tells nothing new; the refresh that shows it ended
             // with the user in the lead tells Won.
             t.refreshShows("taro", false);
             t.refreshShows("taro", true);
         },
         {K::Armed, K::Started, K::Placed, K::Won}},
        {"outbid at once, then lost",
         [](BidEventsTest& t) {
             t.bidStarts();
             t.bidEnds(core::BidStatus::Placed);
             t.refreshShows("hanako", false, 5100);
             t.refreshShows("hanako", false, 5100);  // told once
             t.refreshShows("hanako", true, 5100);
         },
         {K::Armed, K::Started, K::Placed, K::Outbid, K::Lost}},
        {"led, then outbid",
         [](BidEventsTest& t) {
             t.bidStarts();
             t.bidEnds(core::BidStatus::Placed);
             t.refreshShows("taro", false);
             t.refreshShows("hanako", false, 5100);
         },
         {K::Armed, K::Started, K::Placed, K::Outbid}},
        {"bid failed, reservation stays the same",
         [](BidEventsTest& t) {
             t.bidStarts();
             t.bidEnds(core::BidStatus::Failed, "closed");
             t.refreshShows("hanako", false);  // clears the failure: no new arming, no outbid
             // Clearing the failure and marking the list modified, with the reservation unchanged,
             // must not arm it again.
             t.item->BidValue = core::BidStatus::None;
             t.edited();
             t.tracker->afterTick({});
         },
         {K::Armed, K::Started, K::Failed}},
        {"refused before it started, then win limit",
         [](BidEventsTest& t) {
             // Failed without a Running before it means the bid never started: NotStarted; a later
             // win-limit status is told as Stopped.
             t.tickSets(core::BidStatus::Failed);
             t.tickSets(core::BidStatus::WinLimitReached);
         },
         {K::Armed, K::NotStarted, K::Stopped}},
        {"a list opened just before the tick that finds it cannot bid: still told",
         [](BidEventsTest& t) {
             t.listOpenedBeforeTheTick();
             // The tracker has not yet armed the re-added auction when this tick finds it cannot
             // bid; the failure is still told, and the auction is armed as well.
             t.tickSets(core::BidStatus::Failed);
         },
         {K::Armed, K::NotStarted, K::Armed}},
        {"an immediate bid that started and ended between two ticks",
         [](BidEventsTest& t) { t.bidEnds(core::BidStatus::Failed, "closed"); },
         {K::Armed, K::Started, K::Failed}},
        {"a cancelled bid job",
         [](BidEventsTest& t) {
             t.bidStarts();
             t.item->BidValue = core::BidStatus::None;
             // Status cleared and the job ended as cancelled: told as Stopped.
             t.tracker->bidEnded("a1", t.item, true);
         },
         {K::Armed, K::Started, K::Stopped}},
        {"a changed reservation is armed again, an unchanged one is not",
         [](BidEventsTest& t) {
             // A tick with nothing changed tells nothing; only the new amount arms the reservation
             // again.
             t.tracker->afterTick({});
             t.userReserves(6000);
             t.tracker->afterTick({});
         },
         {K::Armed, K::Armed}},
        {"taken out of the list and added again: armed again",
         [](BidEventsTest& t) { t.removedThenAddedAgain(); },
         {K::Armed, K::Armed}},
        {"someone else's auction ends: nothing told",
         [](BidEventsTest& t) {
             t.userCancels();
             t.tracker->afterTick({});
             // After the user's cancel there is no reservation left, so the end of the auction is
             // not told.
             t.refreshShows("hanako", true);
         },
         {K::Armed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the auction and the tracker and primes it with one empty tick, which
        // tells the first Armed.
        doc.DeleteAuctions({item});
        item = &addItem("a1", today(12, 0, 0), 30, 5000);
        item->Title = "camera";
        tracker = std::make_unique<BidEventTracker>(doc);
        sink.events.clear();
        tracker->addSink(&sink);
        tracker->afterTick({});
        c.story(*this);
        EXPECT_EQ(sink.kinds(), c.expected);
    }
}

TEST_F(BidEventsTest, OutcomesKnownBeforeStartAreNotToldAgain) {
    // The tracker's first look takes a reservation already placed on an auction already won as
    // known: neither Armed nor Won is told.
    item->Ended = 1;
    item->HighestBidder = "taro";
    item->BidValue = core::BidStatus::Placed;
    BidEventTracker fresh(doc);
    fresh.addSink(&sink);
    sink.events.clear();
    fresh.afterTick({});
    fresh.itemInfoEnded(*item, false);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(BidEventsTest, AFailingLoginIsToldOncePerReason) {
    // The same reason failing again is not told twice; a new reason is told, success tells
    // nothing, and a failure after success is told anew even without a reason.
    doc.setLoginState(core::LoginPhase::Failed, "bad password");
    tracker->loginEnded(false);
    tracker->loginEnded(false);  // the retry a minute later
    doc.setLoginState(core::LoginPhase::Failed, "no answer");
    tracker->loginEnded(false);
    doc.setLoginState(core::LoginPhase::LoggedIn);
    tracker->loginEnded(false);
    doc.setLoginState(core::LoginPhase::Failed);
    tracker->loginEnded(false);
    ASSERT_EQ(sink.kinds(), (std::vector<K>{K::LoginFailed, K::LoginFailed, K::LoginFailed}));
    EXPECT_EQ(sink.events[0].reason, "bad password");
    EXPECT_EQ(sink.events[1].reason, "no answer");
}

// Through BidNotifications only Failed, Outbid, Won and LoginFailed raise notifications, in the
// order they happen; Armed, Started and Placed raise none.
TEST_F(BidEventsTest, NotificationsForWonOutbidFailedAndLoginOnlyAndOnlyWhenSwitchedOn) {
    core::MemorySettings settings;
    RecordingNotifier notifier;
    BidNotifications notifications(notifier, settings);
    tracker->addSink(&notifications);
    tracker->afterTick({});
    bidStarts();
    bidEnds(core::BidStatus::Failed, "closed");
    // Status reset so the second attempt starts from None.
    item->BidValue = core::BidStatus::None;
    bidStarts();
    bidEnds(core::BidStatus::Placed);
    refreshShows("hanako", false, 5100);
    refreshShows("taro", false, 5200);
    // The win's notification takes the price of this last refresh, which the body shows with a
    // thousands separator.
    refreshShows("taro", true, 5200);
    doc.setLoginState(core::LoginPhase::Failed, "bad password");
    tracker->loginEnded(false);

    std::vector<std::string> titles;
    for (const Notification& n : notifier.raised) titles.push_back(n.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{std::string(core::text(core::TextId::NotifyBidFailed)),
                                        std::string(core::text(core::TextId::NotifyOutbid)),
                                        std::string(core::text(core::TextId::NotifyWon)),
                                        std::string(core::text(core::TextId::LoginFailed))}));
    EXPECT_NE(notifier.raised[0].body.find("closed"), std::string::npos);
    EXPECT_NE(notifier.raised[2].body.find("camera"), std::string::npos);
    EXPECT_NE(notifier.raised[2].body.find("5,200"), std::string::npos);

    notifier.raised.clear();
    // With notifications switched off, a freshly armed reservation and its failure raise nothing.
    setNotificationsOn(settings, false);
    // The auction is made running again and given a new amount so that it can be armed and bid
    // once more.
    item->Ended = 0;
    doc.reserveOne(*item, 30, 9000);
    tracker->afterTick({});
    bidStarts();
    bidEnds(core::BidStatus::Failed, "closed");
    EXPECT_TRUE(notifier.raised.empty());
}

}  // namespace
}  // namespace sorvikan::bidding
