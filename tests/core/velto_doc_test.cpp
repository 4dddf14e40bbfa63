#include "core/velto_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/cp932.h"

namespace sorvikan::core {
namespace {

struct Notice {
    const void* sender;
    UpdateHint hint;
    UpdateObject object;
};

class RecordingObserver : public DocObserver {
public:
    void onUpdate(const void* sender, UpdateHint hint, const UpdateObject& object) override {
        notices.push_back({sender, hint, object});
    }
    std::vector<UpdateHint> hints() const {
        std::vector<UpdateHint> h;
        for (const auto& n : notices) h.push_back(n.hint);
        return h;
    }
    std::vector<Notice> notices;
};

class RecordingJobs : public DocJobs {
public:
    void startItemInfo(AucItem& item) override { itemInfo.push_back(item.AuctionId); }
    void startThumbnail(AucItem& item, int option) override {
        thumbnails.push_back(item.AuctionId);
        lastOption = option;
    }
    void startPersonInfo(Person& person) override { personInfo.push_back(person.SellerId()); }
    void ensureLogin(bool force) override { logins.push_back(force); }
    void cancelJobsOf(const std::vector<AucItem*>& items) override {
        // Called while the items are still alive.
        for (AucItem* item : items) cancelled.push_back(item->AuctionId);
    }
    void postFrameCommand(int commandId) override { commands.push_back(commandId); }
    void beginWaitCursor() override { ++waitDepth; }
    void endWaitCursor() override { --waitDepth; }

    std::vector<std::string> itemInfo, thumbnails, personInfo, cancelled;
    std::vector<bool> logins;
    std::vector<int> commands;
    int lastOption = -1;
    int waitDepth = 0;
};

class RejectAll : public ItemFilter {
public:
    bool excludes(const AucItem&, const PersonList*) const override { return true; }
};

class DocTest : public ::testing::Test {
protected:
    DocTest() {
        doc.addObserver(&observer);
        doc.addObserver(&otherView);
    }
    AucItem* add(const std::string& id, const std::string& seller = {}) {
        AucItem* item = doc.AddAuction(id);
        if (!seller.empty()) {
            doc.sellers().findOrCreate(seller);
            item->SellerId.setKey(seller);
        }
        return item;
    }
    RecordingJobs jobs;
    CVeltoDoc doc{&jobs};
    RecordingObserver observer, otherView;
};

TEST_F(DocTest, AddAuctionCreatesOnceAndStartsAJobEachTime) {
    AucItem* first = doc.AddAuction("x1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GroupName.target(), doc.groups().mainGroup());
    EXPECT_EQ(first->AucItemValue, JobStatus::Running);
    EXPECT_TRUE(doc.isModified());

    first->AucItemValue = JobStatus::Done;
    AucItem* again = doc.AddAuction("x1", &otherView);
    EXPECT_EQ(again, first);
    EXPECT_EQ(doc.auctions().size(), 1u);
    EXPECT_EQ(jobs.itemInfo, (std::vector<std::string>{"x1", "x1"}));
    EXPECT_EQ(first->AucItemValue, JobStatus::Running);
    EXPECT_EQ(jobs.logins, (std::vector<bool>{false, false}));
    EXPECT_EQ(jobs.commands, (std::vector<int>{kShowAuctionListCommand, kShowAuctionListCommand}));
    ASSERT_EQ(observer.notices.size(), 2u);
    EXPECT_EQ(observer.notices[1].hint, UpdateHint::AuctionAdded);
    EXPECT_EQ(std::get<AucItem*>(observer.notices[1].object), first);
    EXPECT_EQ(observer.notices[1].sender, &otherView);
    // The sender is not told of its own change.
    EXPECT_EQ(otherView.notices.size(), 1u);

    EXPECT_EQ(doc.AddAuction(""), nullptr);
    EXPECT_EQ(doc.auctions().size(), 1u);
}

TEST_F(DocTest, WithoutJobsPortTheDocumentSideStillHappens) {
    CVeltoDoc bare;
    AucItem* item = bare.AddAuction("y1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AucItemValue, JobStatus::None);  // no job, so no "fetching" status
    bare.RefreshAuctions({item}, true);
    EXPECT_EQ(item->ThumbnailValue, JobStatus::None);
    bare.DeleteAuctions({item});
    EXPECT_TRUE(bare.auctions().empty());
}

TEST_F(DocTest, ImportWithTakeInFilterMarksOnlyNewItems) {
    doc.AddAuction("old");
    jobs.itemInfo.clear();
    doc.setTakeInFilter(std::make_unique<RejectAll>());
    Group* g = doc.addGroup("import");
    doc.swapTakeInGroup(g);

    auto created = doc.AddAuctions({"n2", "old", "n1", "n2", ""});
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->AuctionId, "n2");
    EXPECT_EQ(jobs.itemInfo, (std::vector<std::string>{"n2", "n1"}));
    EXPECT_EQ(doc.pendingFilterCount(), 2);
    EXPECT_EQ(doc.findAuction("old")->PendingFilter, 0);
    EXPECT_EQ(doc.findAuction("old")->group(), g);  // re-placed in the take-in group
    EXPECT_EQ(g->referrerCount(), 3u);
    EXPECT_EQ(jobs.waitDepth, 0);
    EXPECT_EQ(observer.hints().back(), UpdateHint::AuctionsAdded);

    // A pending auction deleted before its verdict no longer holds the import up.
    doc.DeleteAuctions({created[0]});
    EXPECT_EQ(doc.pendingFilterCount(), 1);
    doc.deleteContents();
    EXPECT_EQ(doc.pendingFilterCount(), 0);
    EXPECT_EQ(doc.takeInFilter(), nullptr);
}

// Rejects the auctions whose titles it was given.
class RejectTitles : public ItemFilter {
public:
    explicit RejectTitles(std::vector<std::string> titles) : m_titles(std::move(titles)) {}
    bool excludes(const AucItem& item, const PersonList*) const override {
        return std::find(m_titles.begin(), m_titles.end(), item.Title) != m_titles.end();
    }

private:
    std::vector<std::string> m_titles;
};

TEST_F(DocTest, TakeInVerdictKeepsWantedRemovesUnwantedAndWaitsForCancelled) {
    doc.setTakeInFilter(std::make_unique<RejectTitles>(std::vector<std::string>{"junk"}));
    auto created = doc.AddAuctions({"w1", "r1", "c1"});
    ASSERT_EQ(created.size(), 3u);
    created[0]->Title = "camera";
    created[1]->Title = "junk";
    ASSERT_EQ(doc.pendingFilterCount(), 3);
    doc.setModified(false);

    EXPECT_TRUE(doc.applyTakeInVerdict(*created[0], false));
    EXPECT_EQ(created[0]->PendingFilter, 0);
    EXPECT_EQ(doc.acceptedCount(), 1);

    observer.notices.clear();
    AucItem* rejected = created[1];
    EXPECT_FALSE(doc.applyTakeInVerdict(*rejected, false));
    EXPECT_EQ(doc.findAuction("r1"), nullptr);
    ASSERT_EQ(observer.notices.size(), 1u);
    EXPECT_EQ(observer.notices[0].hint, UpdateHint::AuctionRejected);
    EXPECT_EQ(std::get<AucItem*>(observer.notices[0].object), rejected);
    EXPECT_TRUE(doc.isModified());

    // A cancelled job leaves the auction pending; an auction not pending passes untouched.
    EXPECT_TRUE(doc.applyTakeInVerdict(*created[2], true));
    EXPECT_EQ(created[2]->PendingFilter, 1);
    EXPECT_EQ(doc.pendingFilterCount(), 1);
    EXPECT_TRUE(doc.applyTakeInVerdict(*created[0], false));
    EXPECT_EQ(doc.acceptedCount(), 1);
}

TEST_F(DocTest, ExcludedAuctionStaysExcludedWhenAddedAgain) {
    AucItem* item = doc.AddAuction("e1");
    doc.swapTakeInGroup(doc.groups().exclusionGroup());
    doc.MergeAuctions({item}, "__DEF_IGNORE__");
    ASSERT_EQ(item->Excluded, 1);
    doc.swapTakeInGroup(doc.addGroup("g"));
    doc.AddAuction("e1");
    EXPECT_EQ(item->Excluded, 1);
    EXPECT_EQ(item->group(), doc.groups().exclusionGroup());
}

TEST_F(DocTest, MergeCopiesFieldsIntoTheRequestedGroup) {
    CVeltoDoc other;
    other.sellers().findOrCreate("carol");
    AucItem* incoming = other.AddAuction("m1");
    incoming->Title = "dropped";
    incoming->SellerId.setKey("carol");
    incoming->CurrentPrice = 1200;
    incoming->AucItemValue = JobStatus::Done;
    AucItem* existing = doc.AddAuction("m2");
    existing->Title = "mine";

    Group* g = doc.addGroup("g");
    Group* previous = doc.swapTakeInGroup(g);
    auto merged = doc.MergeAuctions({incoming, other.AddAuction("m2")}, "g", &otherView);
    doc.swapTakeInGroup(previous);
    ASSERT_EQ(merged.size(), 2u);
    AucItem* m1 = doc.findAuction("m1");
    EXPECT_EQ(m1->Title, "dropped");
    EXPECT_EQ(m1->CurrentPrice, 1200);
    EXPECT_EQ(m1->AucItemValue, JobStatus::None);
    EXPECT_EQ(m1->SellerId.key(), "carol");
    EXPECT_EQ(m1->seller(), nullptr);  // not in this document's seller list
    EXPECT_EQ(m1->group(), g);
    EXPECT_EQ(existing->Title, "");  // every stored field comes from the incoming item
    EXPECT_EQ(existing->group(), g);
    EXPECT_EQ(observer.hints().back(), UpdateHint::AuctionsAdded);
    EXPECT_EQ(jobs.commands.back(), kShowAuctionListCommand);
}

TEST_F(DocTest, DeleteAuctionsCancelsJobsFirstAndIgnoresStrangers) {
    AucItem* a = add("a", "alice");
    AucItem* b = add("b", "bob");
    CVeltoDoc other;
    AucItem* stranger = other.AddAuction("a");
    doc.setModified(false);
    doc.DeleteAuctions({a, stranger, a}, &observer);
    EXPECT_EQ(jobs.cancelled, std::vector<std::string>{"a"});
    EXPECT_EQ(doc.auctions().size(), 1u);
    EXPECT_EQ(doc.findAuction("b"), b);
    EXPECT_EQ(other.auctions().size(), 1u);
    EXPECT_FALSE(doc.sellers().find("alice")->hasReferrers());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(otherView.hints().back(), UpdateHint::AuctionsDeleted);
    EXPECT_NE(observer.hints().back(), UpdateHint::AuctionsDeleted);
}

TEST_F(DocTest, DeleteBlacklisted) {
    add("a", "alice");
    add("b", "bob");
    add("c", "alice");
    doc.addToList(PersonListKind::Blacklist, "alice");
    EXPECT_EQ(doc.DeleteBlacklisted(), 2u);
    EXPECT_EQ(doc.auctions().size(), 1u);
    EXPECT_NE(doc.findAuction("b"), nullptr);
}

TEST_F(DocTest, RefreshSkipsMarkersAndChoosesTheJob) {
    AucItem* a = add("a");
    AucItem marker({"__auction_id_head__"}, nullptr, nullptr);
    jobs.itemInfo.clear();
    doc.RefreshAuctions({a, &marker}, true);
    EXPECT_EQ(jobs.thumbnails, std::vector<std::string>{"a"});
    EXPECT_EQ(jobs.lastOption, 1);
    EXPECT_EQ(a->ThumbnailValue, JobStatus::Running);
    doc.RefreshAuctions({a, &marker}, false);
    EXPECT_EQ(jobs.itemInfo, std::vector<std::string>{"a"});
}

TEST_F(DocTest, Reservations) {
    AucItem* cheap = add("a");
    AucItem* dear = add("b");
    cheap->CurrentPrice = 500;
    dear->CurrentPrice = 2000;
    EXPECT_EQ(doc.reserveMany({cheap, dear}, 30, 1000), 1u);
    EXPECT_EQ(cheap->BidPrice, 1000);
    EXPECT_EQ(dear->BidPrice, 0);

    doc.reserveOne(*dear, 10, 100);  // below the current price: the single form does not refuse
    EXPECT_EQ(dear->BidPrice, 100);

    doc.setModified(false);
    EXPECT_EQ(doc.cancelReservations({}), 0u);
    EXPECT_FALSE(doc.isModified());
    AucItem* none = add("c");
    doc.setModified(false);
    EXPECT_EQ(doc.cancelReservations({none}), 0u);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.cancelReservations({cheap, dear}), 2u);
    EXPECT_EQ(cheap->BidPrice + dear->BidPrice, 0);
}

TEST_F(DocTest, CommentsWithoutTextChangeOnlyTheBreakFlag) {
    AucItem* a = add("a");
    AucItem* b = add("b");
    a->Comment = "first";
    b->Comment = "second";
    doc.setModified(false);
    doc.setComments({a, b}, std::nullopt, true);
    EXPECT_EQ(a->Comment, "first");
    EXPECT_EQ(b->Comment, "second");
    EXPECT_EQ(a->CommentBreak, 1);
    EXPECT_EQ(b->CommentBreak, 1);
    EXPECT_TRUE(doc.isModified());
    doc.setComments({a, b}, std::string("same"), false);
    EXPECT_EQ(a->Comment, "same");
    EXPECT_EQ(b->Comment, "same");
    EXPECT_EQ(b->CommentBreak, 0);
}

TEST_F(DocTest, DeletingAGroupMovesAuctionsToMainAndClearsTheFilter) {
    Group* g = doc.addGroup("g", &observer);
    doc.setCurrentGroup("g");
    AucItem* a = add("a");
    EXPECT_EQ(a->group(), g);
    EXPECT_TRUE(doc.deleteGroup("g", &observer));
    EXPECT_EQ(a->GroupName.key(), "");
    EXPECT_EQ(a->group(), doc.groups().mainGroup());
    EXPECT_EQ(doc.currentGroup(), nullptr);
    EXPECT_EQ(doc.groups().takeIn(), nullptr);
    EXPECT_EQ(otherView.hints().back(), UpdateHint::GroupDeleted);

    // The two default groups cannot be deleted or renamed.
    EXPECT_FALSE(doc.deleteGroup(""));
    EXPECT_FALSE(doc.deleteGroup("__DEF_IGNORE__"));
    EXPECT_FALSE(doc.renameGroup("", "x"));
    EXPECT_FALSE(doc.deleteGroup("missing"));
}

TEST_F(DocTest, RenameMovesGroupAndItsAuctions) {
    doc.addGroup("b");
    Group* g = doc.addGroup("d");
    doc.swapTakeInGroup(g);
    AucItem* a = add("a");
    EXPECT_FALSE(doc.renameGroup("d", "b"));  // taken
    EXPECT_TRUE(doc.renameGroup("d", "a", &otherView));
    std::vector<std::string> names;
    for (Group* group : doc.groups()) names.push_back(group->GroupName());
    EXPECT_EQ(names, (std::vector<std::string>{"", "__DEF_IGNORE__", "a", "b"}));
    EXPECT_EQ(a->GroupName.key(), "a");
    EXPECT_EQ(a->group(), g);
    EXPECT_EQ(doc.groups().find("a"), g);
    EXPECT_EQ(observer.hints().back(), UpdateHint::GroupRenamed);
}

TEST_F(DocTest, GroupLimitsCurrentGroupAndNameValidation) {
    doc.addGroup("g");
    EXPECT_EQ(doc.addGroup("g"), nullptr);
    EXPECT_TRUE(doc.setGroupLimits("g", 2, true));
    EXPECT_EQ(doc.groups().find("g")->MaxWins, 2);
    EXPECT_EQ(doc.groups().find("g")->CountLeadingAsWon, 1);
    EXPECT_EQ(observer.hints().back(), UpdateHint::GroupLimitsChanged);

    doc.setModified(false);
    doc.setCurrentGroup("g");
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(observer.hints().back(), UpdateHint::CurrentGroupChanged);
    EXPECT_EQ(doc.groups().takeIn(), doc.groups().find("g"));
    doc.setCurrentGroup("nope");
    EXPECT_EQ(doc.currentGroup(), nullptr);

    struct Case {
        const char* name;
        const char* error;
    };
    for (Case c : {Case{"__x", "\"__\"で始まるグループ名は指定できません。（予約グループ名）"},
                   Case{"g", "既に同じグループ名があります。"},
                   Case{"", "既に同じグループ名があります。"}, Case{"h", ""}}) {
        EXPECT_EQ(cp932::toUtf8(doc.groupNameError(c.name)), c.error) << c.name;
    }
    EXPECT_EQ(doc.groupNameError("g", "g"), "");
}

TEST_F(DocTest, SellerSelectionAndCleanup) {
    add("a", "alice");
    doc.sellers().findOrCreate("bob");
    doc.sellers().findOrCreate("");

    doc.setSellerSelection({"alice", "ghost"});
    EXPECT_EQ(doc.sellers().selectedIds(), std::vector<std::string>{"alice"});
    EXPECT_EQ(observer.hints().back(), UpdateHint::SellerSelectionChanged);
    observer.notices.clear();
    doc.setSellerSelection({"alice"});
    EXPECT_TRUE(observer.notices.empty());

    doc.setSellerSelection({"bob"});
    EXPECT_EQ(doc.removeSellersWithoutAuctions(), 1u);
    EXPECT_EQ(doc.sellers().find("bob"), nullptr);
    EXPECT_NE(doc.sellers().find(""), nullptr);
    EXPECT_TRUE(doc.sellers().selection().empty());
    EXPECT_EQ(observer.hints().back(), UpdateHint::SellersRemoved);
}

TEST_F(DocTest, FavouritesAndBlacklist) {
    Person source("carol");
    source.GoodRatings = 10;
    source.BadRatings = 1;
    source.TotalRatings = 11;
    source.PersonComment = "note";
    source.PersonInfoValue = JobStatus::Done;

    EXPECT_EQ(doc.addToList(PersonListKind::Sellers, "carol"), nullptr);
    EXPECT_EQ(doc.addToList(PersonListKind::Favourites, ""), nullptr);
    Person* fav = doc.addToList(PersonListKind::Favourites, "carol", &source);
    ASSERT_NE(fav, nullptr);
    EXPECT_EQ(fav->GoodRatings, 10);
    EXPECT_EQ(fav->PersonComment, "note");
    EXPECT_EQ(fav->PersonInfoValue, JobStatus::Running);
    EXPECT_EQ(jobs.personInfo, std::vector<std::string>{"carol"});

    add("a", "dave");
    add("b", "");
    doc.addSellersOfAuctions(PersonListKind::Blacklist,
                             {doc.findAuction("a"), doc.findAuction("b")});
    EXPECT_EQ(doc.blacklist().size(), 1u);
    doc.addPersons(PersonListKind::Blacklist, {fav, &source});
    EXPECT_EQ(doc.blacklist().size(), 2u);
    EXPECT_EQ(doc.blacklist().find("carol")->PersonComment, "note");

    EXPECT_EQ(doc.removeFromList(PersonListKind::Blacklist, {"dave", "nobody"}), 1u);
    EXPECT_EQ(doc.removeFromList(PersonListKind::Sellers, {"dave"}), 0u);
    EXPECT_NE(doc.sellers().find("dave"), nullptr);
}

TEST_F(DocTest, PersonCommentsNotifyOnlyForTheMainList) {
    add("a", "alice");
    doc.addToList(PersonListKind::Favourites, "alice");
    observer.notices.clear();
    doc.setPersonComments(PersonListKind::Favourites, {"alice"}, "fav");
    EXPECT_TRUE(observer.notices.empty());
    EXPECT_EQ(doc.favourites().find("alice")->PersonComment, "fav");
    doc.setPersonComments(PersonListKind::Sellers, {"ghost", "alice"}, "main");
    ASSERT_EQ(observer.notices.size(), 1u);
    EXPECT_EQ(observer.notices[0].hint, UpdateHint::SellerUpdated);
    EXPECT_EQ(std::get<Person*>(observer.notices[0].object), doc.sellers().find("alice"));
    doc.setPersonComments(PersonListKind::Sellers, {"ghost"}, "x");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(observer.notices[1].object));

    jobs.personInfo.clear();
    doc.refreshSellers(PersonListKind::Sellers);
    EXPECT_EQ(jobs.personInfo, std::vector<std::string>{"alice"});
}

TEST_F(DocTest, StatusPanes) {
    auto pane = CVeltoDoc::communicationPane(0);
    EXPECT_EQ(cp932::toUtf8(pane.text), "通信中データ： 0 件");
    EXPECT_EQ(pane.colour(), 0u);
    EXPECT_EQ(CVeltoDoc::communicationPane(3).colour(), 0x00FF0000u);

    EXPECT_EQ(cp932::toUtf8(doc.groupPane().text), "全てのグループ　　　");
    doc.setCurrentGroup("");
    EXPECT_EQ(cp932::toUtf8(doc.groupPane().text), "メイングループ");
    EXPECT_TRUE(doc.groupPane().highlighted);

    EXPECT_EQ(cp932::toUtf8(doc.sellerPane().text), "全ての出品者　　　");
    doc.sellers().findOrCreate("alice");
    doc.sellers().findOrCreate("bob");
    doc.setSellerSelection({"alice"});
    EXPECT_EQ(doc.sellerPane().text, "alice");
    doc.setSellerSelection({"alice", "bob"});
    EXPECT_EQ(cp932::toUtf8(doc.sellerPane().text), "（複数選択）");
}

TEST_F(DocTest, DeleteContentsKeepsTheAccount) {
    doc.SetAccount("me", "secret");
    EXPECT_EQ(jobs.logins.back(), true);
    doc.setLoginState(LoginPhase::LoggedIn);
    doc.addGroup("g");
    doc.setCurrentGroup("g");
    add("a", "alice");
    doc.addToList(PersonListKind::Favourites, "bob");
    LabelTable labels;
    labels.clear();
    doc.replaceLabels(labels);
    EXPECT_TRUE(doc.labels().empty());

    doc.deleteContents();
    EXPECT_EQ(doc.userId(), "me");
    EXPECT_EQ(doc.password(), "secret");
    EXPECT_EQ(doc.loginState(), LoginPhase::LoggedIn);
    EXPECT_TRUE(doc.auctions().empty());
    EXPECT_TRUE(doc.sellers().empty());
    EXPECT_TRUE(doc.favourites().empty());
    EXPECT_EQ(doc.groups().size(), 2u);
    EXPECT_EQ(doc.currentGroup(), nullptr);
    EXPECT_EQ(doc.labels(), LabelTable::defaults());
    EXPECT_EQ(doc.labels().size(), 6u);
    EXPECT_EQ(cp932::toUtf8(doc.labels()[5].Name), "ラベル５");
    EXPECT_EQ(doc.labels()[2].Colour, 0x000099FF);
    EXPECT_EQ(observer.hints().back(), UpdateHint::ContentsDeleted);
    EXPECT_FALSE(doc.isClearing());
}

// Views learn of account and login changes from the document itself; a partial login change
// keeps what it does not name.
TEST_F(DocTest, AccountAndLoginChangesAreTold) {
    doc.restoreAccount("me", "pw");
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(jobs.logins.empty());

    const OleDate failedAt(45000.5);
    doc.setLoginState(LoginPhase::Failed, "refused", failedAt);
    doc.setLoginState(LoginPhase::LoggingIn);
    EXPECT_EQ(doc.loginState(), LoginPhase::LoggingIn);
    EXPECT_EQ(doc.loginMessage(), "refused");
    EXPECT_EQ(doc.loginTime(), failedAt);
    doc.setLoginState(LoginPhase::LoggingIn, std::string());
    EXPECT_EQ(doc.loginMessage(), "");
    // Nothing new: nobody is told (the bid tick repeats the no-account message every second).
    doc.setLoginState(LoginPhase::LoggingIn, std::string(), failedAt);

    doc.SetAccount("you", "pw2");
    EXPECT_EQ(doc.userId(), "you");
    EXPECT_EQ(doc.password(), "pw2");
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(jobs.logins, std::vector<bool>{true});
    EXPECT_EQ(observer.hints(),
              (std::vector<UpdateHint>{UpdateHint::AccountChanged, UpdateHint::LoginStateChanged,
                                       UpdateHint::LoginStateChanged, UpdateHint::LoginStateChanged,
                                       UpdateHint::AccountChanged}));
}

TEST_F(DocTest, AfterReadResolvesReferencesAndResetsLogin) {
    // As a file reader does: create from an empty record, fill in, insert, then fix up.
    doc.sellers().findOrCreate("alice");
    auto item = doc.createAuction();
    item->AuctionId = "r1";
    item->SellerId.setKey("alice");
    item->GroupName.setKey("gone");
    AucItem* kept = doc.insertAuction(std::move(item));
    ASSERT_NE(kept, nullptr);
    auto duplicate = doc.createAuction({"r1"});
    EXPECT_EQ(doc.insertAuction(std::move(duplicate)), nullptr);

    doc.setLoginState(LoginPhase::LoggedIn, "old");
    doc.afterRead();
    EXPECT_EQ(kept->seller(), doc.sellers().find("alice"));
    EXPECT_EQ(kept->GroupName.key(), "");
    EXPECT_EQ(kept->group(), doc.groups().mainGroup());
    EXPECT_EQ(doc.loginState(), LoginPhase::LoggedOut);
    EXPECT_EQ(doc.loginMessage(), "");
    EXPECT_EQ(doc.sellers().find("alice")->referrerCount(), 1u);
}

TEST_F(DocTest, ObserverRemovedWhileNotifiedIsNotCalledAgain) {
    struct SelfRemoving : DocObserver {
        CVeltoDoc* doc;
        DocObserver* victim;
        int calls = 0;
        void onUpdate(const void*, UpdateHint, const UpdateObject&) override {
            ++calls;
            doc->removeObserver(victim);
        }
    };
    CVeltoDoc d;
    RecordingObserver later;
    SelfRemoving remover;
    remover.doc = &d;
    remover.victim = &later;
    d.addObserver(&remover);
    d.addObserver(&later);
    d.addGroup("g");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(later.notices.empty());
}

}  // namespace
}  // namespace sorvikan::core
