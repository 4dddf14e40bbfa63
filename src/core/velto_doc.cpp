/*
 * Implements the document that holds the auctions, sellers, favourites, blacklist, groups, labels
 * and account, and tells registered observers of changes with an UpdateHint. Edits go through its
 * methods, which mark it modified and mostly notify observers, skipping the sender's own identity.
 * Network work, such as item info, thumbnails, person info, bids and login, goes to the optional
 * DocJobs port, and each call checks that port for null. Auctions added while a take-in filter is
 * set wait with PendingFilter until applyTakeInVerdict keeps or destroys them. deleteContents
 * empties everything; afterRead re-links auctions to sellers and groups after a file is read.
 */
#include "core/velto_doc.h"

#include <algorithm>
#include <unordered_set>

#include "core/text_table.h"

namespace sorvikan::core {
namespace {

// Runs the port's wait cursor for the scope of a long operation.
class WaitCursor {
public:
    // A null port makes the cursor do nothing; the destructor ends what the constructor began,
    // also when the operation throws.
    explicit WaitCursor(DocJobs* jobs) : m_jobs(jobs) {
        if (m_jobs) m_jobs->beginWaitCursor();
    }
    ~WaitCursor() {
        if (m_jobs) m_jobs->endWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DocJobs* m_jobs;
};

}  // namespace

CVeltoDoc::CVeltoDoc(DocJobs* jobs, std::string pageUrlPrefix)
    : m_jobs(jobs), m_auctions(m_sellers, m_groups, std::move(pageUrlPrefix)) {}

CVeltoDoc::~CVeltoDoc() {
    // Nobody is told any more while the document dies.
    m_observers.clear();
    // With observers cleared and the port dropped, deleteContents below calls neither
    // contentsReplaced nor any observer.
    m_jobs = nullptr;
    deleteContents();
}

std::string_view CVeltoDoc::defaultTitle() {
    return text(TextId::AppTitle);
}

// Adding an observer again moves it to the end instead of listing it twice. Its identity, which
// defaults to the observer itself, is what notify compares with a sender.
void CVeltoDoc::addObserver(DocObserver* observer, const void* identity) {
    if (!observer) return;
    removeObserver(observer);
    m_observers.push_back({observer, identity ? identity : observer});
}

void CVeltoDoc::removeObserver(DocObserver* observer) {
    std::erase_if(m_observers,
                  [observer](const ObserverEntry& e) { return e.observer == observer; });
}

void CVeltoDoc::notify(const void* sender, UpdateHint hint, const UpdateObject& object) {
    // An observer may remove itself or another one while being told.
    std::vector<ObserverEntry> observers = m_observers;
    for (const ObserverEntry& entry : observers) {
        // An observer whose identity equals the sender is not told; a null sender tells every
        // observer.
        if (sender && entry.identity == sender) continue;
        // Each observer is checked against the live list, so one removed by an earlier observer
        // during this loop is not called.
        bool stillThere =
            std::any_of(m_observers.begin(), m_observers.end(),
                        [&](const ObserverEntry& e) { return e.observer == entry.observer; });
        if (stillThere) entry.observer->onUpdate(sender, hint, object);
    }
}

// Uses the same copy-and-recheck as notify, but there is no sender to skip.
void CVeltoDoc::redrawItem(AucItem& item) {
    std::vector<ObserverEntry> observers = m_observers;
    for (const ObserverEntry& entry : observers) {
        bool stillThere =
            std::any_of(m_observers.begin(), m_observers.end(),
                        [&](const ObserverEntry& e) { return e.observer == entry.observer; });
        if (stillThere) entry.observer->onRedrawItem(item);
    }
}

// Any kind other than Favourites and Blacklist, Sellers included, yields the seller list.
PersonList& CVeltoDoc::personList(PersonListKind kind) {
    switch (kind) {
        case PersonListKind::Favourites:
            return m_favourites;
        case PersonListKind::Blacklist:
            return m_blacklist;
        case PersonListKind::Sellers:
            break;
    }
    return m_sellers;
}

// --- jobs ---

void CVeltoDoc::startItemInfo(AucItem& item) {
    // Without a port the status stays unchanged; with one, the item is marked Running before the
    // port starts the job.
    if (!m_jobs) return;
    item.AucItemValue = JobStatus::Running;
    m_jobs->startItemInfo(item);
}

void CVeltoDoc::startThumbnail(AucItem& item, int option) {
    if (!m_jobs) return;
    item.ThumbnailValue = JobStatus::Running;
    m_jobs->startThumbnail(item, option);
}

void CVeltoDoc::startPersonInfo(Person& person) {
    if (!m_jobs) return;
    person.PersonInfoValue = JobStatus::Running;
    m_jobs->startPersonInfo(person);
}

// Returns whether the item still exists. A cancelled fetch, or an item not waiting for the filter,
// is kept untouched. With no filter set the item is kept and only its pending mark is cleared.
// Only items the filter accepts count in m_acceptedCount.
bool CVeltoDoc::applyTakeInVerdict(AucItem& item, bool cancelled) {
    if (cancelled || !item.PendingFilter) return true;
    bool wanted = true;
    if (m_takeInFilter) {
        wanted = !m_takeInFilter->excludes(item, &m_blacklist);
        if (wanted) ++m_acceptedCount;
    }
    item.PendingFilter = 0;
    // The pending count never goes below zero, even if it was already reset.
    if (m_pendingFilterCount > 0) --m_pendingFilterCount;
    if (wanted) return true;
    // Jobs on the item are cancelled before it is destroyed, so no job later reaches the freed
    // record.
    if (m_jobs) m_jobs->cancelJobsOf({&item});
    // The views drop the row while the auction still exists.
    notify(nullptr, UpdateHint::AuctionRejected, UpdateObject(&item));
    // The item is gone after this line; a caller that gets false must not use it again.
    m_auctions.destroy(&item);
    setModified();
    return false;
}

void CVeltoDoc::postFrameCommand(int commandId) {
    if (m_jobs) m_jobs->postFrameCommand(commandId);
}

void CVeltoDoc::EnsureLogin(bool force) {
    if (m_jobs) m_jobs->ensureLogin(force);
}

// --- auctions ---

void CVeltoDoc::placeInTakeInGroup(AucItem& item, std::string_view requestedName) {
    // When assignGroup returns false, the item's group reference is looked up again.
    if (!item.assignGroup(m_groups.takeIn(), requestedName)) item.GroupName.reResolve(true);
}

AucItem* CVeltoDoc::AddAuction(std::string_view auctionId, const void* sender) {
    // An empty ID would make an auction no page can be fetched for and that the list cannot tell
    // from a marker row.
    if (auctionId.empty()) return nullptr;
    // An existing auction with this ID is reused, so adding the same ID twice refetches it instead
    // of adding a second row.
    AucItem* item = findAuction(auctionId);
    // create takes the ID, server number, title and seller key; a new auction starts with server 0
    // and the title and seller empty.
    if (!item) item = m_auctions.insert(m_auctions.create({std::string(auctionId), 0, {}, {}}));
    placeInTakeInGroup(*item, {});
    setModified();
    EnsureLogin(false);
    // Unlike AddAuctions, a single add sets no PendingFilter, so the take-in filter never judges
    // it.
    startItemInfo(*item);
    notify(sender, UpdateHint::AuctionAdded, item);
    postFrameCommand(kShowAuctionListCommand);
    return item;
}

std::vector<AucItem*> CVeltoDoc::AddAuctions(const std::vector<std::string>& auctionIds,
                                             const void* sender) {
    WaitCursor wait(m_jobs);
    std::vector<AucItem*> created;
    for (const std::string& id : auctionIds) {
        // Empty IDs are skipped. Existing auctions are placed in the take-in group again, but they
        // are not refetched or returned.
        if (id.empty()) continue;
        AucItem* item = findAuction(id);
        if (!item) {
            item = m_auctions.insert(m_auctions.create({id, 0, {}, {}}));
            created.push_back(item);
        }
        placeInTakeInGroup(*item, {});
    }
    // The document is marked modified whenever IDs were given, even if all of them were empty or
    // already present.
    if (!auctionIds.empty()) setModified();
    EnsureLogin(false);
    for (AucItem* item : created) {
        // Only new items are marked for the filter and counted as pending, and each is marked
        // before its info fetch starts.
        if (m_takeInFilter) {
            item->PendingFilter = 1;
            ++m_pendingFilterCount;
        }
        startItemInfo(*item);
    }
    notify(sender, UpdateHint::AuctionsAdded);
    postFrameCommand(kShowAuctionListCommand);
    return created;
}

std::vector<AucItem*> CVeltoDoc::MergeAuctions(const std::vector<const AucItem*>& items,
                                               std::string_view groupName, const void* sender) {
    WaitCursor wait(m_jobs);
    std::vector<AucItem*> merged;
    for (const AucItem* incoming : items) {
        // Markers carry no auction; an empty ID cannot be a key of the list.
        if (!incoming || incoming->isMarker() || incoming->AuctionId.empty()) continue;
        AucItem* item = findAuction(incoming->AuctionId);
        if (!item) {
            item =
                m_auctions.insert(m_auctions.create({incoming->AuctionId, incoming->ServerNumber,
                                                     incoming->Title, incoming->SellerId.key()}));
        }
        // The incoming fields overwrite the held ones, and the seller reference is then resolved
        // again against this document's lists.
        item->copyFrom(*incoming);
        placeInTakeInGroup(*item, groupName);
        item->SellerId.reResolve();
        merged.push_back(item);
    }
    if (!merged.empty()) setModified();
    // Unlike adding, merging starts no info fetch and asks for no login. Observers are told even
    // when nothing was merged.
    notify(sender, UpdateHint::AuctionsAdded);
    postFrameCommand(kShowAuctionListCommand);
    return merged;
}

void CVeltoDoc::DeleteAuctions(const std::vector<AucItem*>& items, const void* sender) {
    std::vector<AucItem*> held;
    std::unordered_set<AucItem*> seen;
    for (AucItem* item : items) {
        // Only items this document holds are kept, each once, so a stale or repeated pointer is
        // neither cancelled nor destroyed twice.
        if (item && m_auctions.contains(item) && seen.insert(item).second) held.push_back(item);
    }
    // All jobs are cancelled in one call, before any item is destroyed.
    if (m_jobs && !held.empty()) m_jobs->cancelJobsOf(held);
    for (AucItem* item : held) {
        // A deleted item that is still waiting for the filter also leaves the pending count.
        if (item->PendingFilter && m_pendingFilterCount > 0) --m_pendingFilterCount;
        m_auctions.destroy(item);
    }
    if (!held.empty()) setModified();
    notify(sender, UpdateHint::AuctionsDeleted);
}

std::size_t CVeltoDoc::DeleteBlacklisted(const void* sender) {
    // Items are collected first and deleted afterward, because destroying them inside this loop
    // would change m_auctions while it is iterated. Each collected item is held and unique, so the
    // count returned equals the number deleted.
    std::vector<AucItem*> doomed;
    for (AucItem* item : m_auctions) {
        if (m_blacklist.find(item->SellerId.key())) doomed.push_back(item);
    }
    DeleteAuctions(doomed, sender);
    return doomed.size();
}

void CVeltoDoc::RefreshAuctions(const std::vector<AucItem*>& items, bool thumbnailsOnly) {
    EnsureLogin(false);
    for (AucItem* item : items) {
        // Markers and null pointers are skipped; with thumbnailsOnly only the picture is
        // refetched, otherwise the whole item info is.
        if (!item || item->isMarker()) continue;
        if (thumbnailsOnly)
            startThumbnail(*item, kRefreshThumbnailOption);
        else
            startItemInfo(*item);
    }
}

void CVeltoDoc::setComments(const std::vector<AucItem*>& items,
                            const std::optional<std::string>& comment, bool commentBreak) {
    for (AucItem* item : items) {
        // A nullopt comment keeps each item's text and changes only the break flag.
        if (comment) item->setComment(*comment);
        item->setCommentBreak(commentBreak);
    }
    setModified();
}

void CVeltoDoc::setLabels(const std::vector<AucItem*>& items, std::int32_t label) {
    for (AucItem* item : items) item->setLabel(label);
    setModified();
}

void CVeltoDoc::replaceThumbnails(const std::vector<AucItem*>& items,
                                  const std::optional<std::string>& picture) {
    for (AucItem* item : items) item->setThumbnail(picture);
    setModified();
}

void CVeltoDoc::reserveOne(AucItem& item, std::int32_t seconds, std::int32_t amount) {
    setModified();
    item.setReservation(seconds, amount);
    if (m_jobs) m_jobs->withdrawBids({&item});
}

std::size_t CVeltoDoc::reserveMany(const std::vector<AucItem*>& items, std::int32_t seconds,
                                   std::int32_t amount) {
    setModified();
    std::vector<AucItem*> reserved;
    for (AucItem* item : items) {
        // An amount below an item's current price skips that item; for example, 500 against a
        // price of 800 reserves nothing there. Only reserved items are counted and have their bids
        // withdrawn.
        if (amount < item->CurrentPrice) continue;
        item->setReservation(seconds, amount);
        reserved.push_back(item);
    }
    if (m_jobs && !reserved.empty()) m_jobs->withdrawBids(reserved);
    return reserved.size();
}

std::size_t CVeltoDoc::cancelReservations(const std::vector<AucItem*>& items) {
    std::size_t cancelled = 0;
    for (AucItem* item : items) {
        if (item->cancelReservation()) ++cancelled;
    }
    // Bids are withdrawn for every given item, including those that had no reservation to cancel;
    // the return value counts only the cancelled ones.
    if (m_jobs && !items.empty()) m_jobs->withdrawBids(items);
    if (!items.empty()) setModified();
    return cancelled;
}

// --- groups ---

Group* CVeltoDoc::addGroup(std::string_view name, const void* sender) {
    Group* group = m_groups.add(name);
    // A null from add changes nothing and notifies no one.
    if (!group) return nullptr;
    setModified();
    notify(sender, UpdateHint::GroupAdded);
    return group;
}

bool CVeltoDoc::renameGroup(std::string_view oldName, std::string_view newName,
                            const void* sender) {
    // Renaming a group to its own name only reports whether it exists, without marking the
    // document modified or notifying.
    if (oldName == newName) return m_groups.find(oldName) != nullptr;
    Group* group = m_groups.find(oldName);
    if (!group || !m_groups.rename(oldName, newName)) return false;
    // Each auction in the group takes the new key, so its reference follows the renamed group.
    for (AucItem* item : group->referrers()) item->GroupName.setKey(newName);
    setModified();
    notify(sender, UpdateHint::GroupRenamed);
    return true;
}

bool CVeltoDoc::deleteGroup(std::string_view name, const void* sender) {
    if (!m_groups.destroy(name)) return false;
    setModified();
    notify(sender, UpdateHint::GroupDeleted);
    return true;
}

bool CVeltoDoc::setGroupLimits(std::string_view name, std::int32_t maxWins, bool countLeadingAsWon,
                               const void* sender) {
    Group* group = m_groups.find(name);
    if (!group) return false;
    group->MaxWins = maxWins;
    group->CountLeadingAsWon = countLeadingAsWon ? 1 : 0;
    setModified();
    notify(sender, UpdateHint::GroupLimitsChanged);
    return true;
}

void CVeltoDoc::setCurrentGroup(std::optional<std::string_view> name, const void* sender) {
    m_groups.setCurrent(name);
    notify(sender, UpdateHint::CurrentGroupChanged);
}

Group* CVeltoDoc::swapTakeInGroup(std::optional<std::string_view> name) {
    // A name that is not found passes null to swapTakeIn, the same as no name.
    return m_groups.swapTakeIn(name ? m_groups.find(*name) : nullptr);
}

std::string_view CVeltoDoc::groupNameError(std::string_view name,
                                           std::optional<std::string_view> unchangedName) const {
    // The reserved prefix is refused even for the unchanged name; the duplicate check skips the
    // name being edited, so a group may keep its own name.
    if (name.starts_with(Group::kReservedPrefix)) return text(TextId::ReservedGroupName);
    if (unchangedName && name == *unchangedName) return {};
    if (m_groups.find(name)) return text(TextId::GroupExists);
    return {};
}

// --- sellers ---

void CVeltoDoc::setSellerSelection(const std::vector<std::string>& sellerIds, const void* sender) {
    // An unchanged selection returns before anything is marked modified or notified.
    if (!m_sellers.selectionDiffers(sellerIds)) return;
    m_sellers.rebuildSelection(sellerIds);
    setModified();
    notify(sender, UpdateHint::SellerSelectionChanged);
}

std::size_t CVeltoDoc::removeSellersWithoutAuctions(const void* sender) {
    std::vector<Person*> idle;
    for (Person* person : m_sellers) {
        // Sellers still referred to by an auction, and entries with an empty seller ID, are kept;
        // the rest are collected first and destroyed afterward.
        if (!person->hasReferrers() && !person->SellerId().empty()) idle.push_back(person);
    }
    for (Person* person : idle) m_sellers.destroy(person);
    if (!idle.empty()) setModified();
    notify(sender, UpdateHint::SellersRemoved);
    return idle.size();
}

Person* CVeltoDoc::addToList(PersonListKind kind, std::string_view sellerId, const Person* source) {
    // Only the side lists accept additions, so the Sellers kind or an empty ID returns null.
    // findOrCreate reuses an existing entry, and source, when given, overwrites its stored fields.
    if (!isSideList(kind) || sellerId.empty()) return nullptr;
    Person* person = personList(kind).findOrCreate(sellerId);
    if (source) person->copyStoredFrom(*source);
    setModified();
    startPersonInfo(*person);
    return person;
}

void CVeltoDoc::addSellersOfAuctions(PersonListKind kind, const std::vector<AucItem*>& items) {
    for (AucItem* item : items) {
        if (!item->SellerId.key().empty()) addToList(kind, item->SellerId.key());
    }
}

void CVeltoDoc::addPersons(PersonListKind kind, const std::vector<const Person*>& persons) {
    for (const Person* person : persons) {
        if (person && !person->SellerId().empty()) addToList(kind, person->SellerId(), person);
    }
}

std::size_t CVeltoDoc::removeFromList(PersonListKind kind,
                                      const std::vector<std::string>& sellerIds) {
    // The seller list is never edited here; the document is marked modified even when no ID
    // matched.
    if (!isSideList(kind)) return 0;
    std::size_t removed = 0;
    for (const std::string& id : sellerIds) {
        if (personList(kind).destroy(id)) ++removed;
    }
    setModified();
    return removed;
}

void CVeltoDoc::setPersonComments(PersonListKind kind, const std::vector<std::string>& sellerIds,
                                  const std::string& comment, const void* sender) {
    Person* first = nullptr;
    for (const std::string& id : sellerIds) {
        Person* person = personList(kind).find(id);
        if (!person) continue;
        person->PersonComment = comment;
        if (!first) first = person;
    }
    setModified();
    // Views are told of comment changes only for the seller list, with the first matching person
    // or with none.
    if (kind == PersonListKind::Sellers) {
        notify(sender, UpdateHint::SellerUpdated, first ? UpdateObject(first) : UpdateObject());
    }
}

void CVeltoDoc::refreshSellers(PersonListKind kind) {
    for (Person* person : personList(kind)) startPersonInfo(*person);
}

// --- labels, account ---

void CVeltoDoc::replaceLabels(LabelTable labels) {
    m_labels = std::move(labels);
    setModified();
}

void CVeltoDoc::SetAccount(std::string userId, std::string password) {
    setModified();
    // SetAccount marks the document modified and forces a new login; restoreAccount on its own
    // only stores the account and notifies.
    restoreAccount(std::move(userId), std::move(password));
    EnsureLogin(true);
}

void CVeltoDoc::restoreAccount(std::string userId, std::string password) {
    m_userId = std::move(userId);
    m_password = std::move(password);
    m_passwordUnreadable = false;
    notify(nullptr, UpdateHint::AccountChanged);
}

void CVeltoDoc::setLoginState(LoginPhase phase, std::optional<std::string> message,
                              std::optional<OleDate> time) {
    // The bid tick asks for a login every second; an account that is not set must not make
    // the views redraw each time.
    const bool changed = phase != m_loginState || (message && *message != m_loginMessage) ||
                         (time && *time != m_loginTime);
    if (!changed) return;
    m_loginState = phase;
    // A nullopt message or time keeps the stored value, and only a given value that differs counts
    // as a change.
    if (message) m_loginMessage = std::move(*message);
    if (time) m_loginTime = *time;
    notify(nullptr, UpdateHint::LoginStateChanged);
}

// --- status panes ---

PaneText CVeltoDoc::communicationPane(int runningAndWaitingJobs) {
    // The flag is true only while jobs are running or waiting.
    return {textf(TextId::JobsInFlight, runningAndWaitingJobs), runningAndWaitingJobs > 0};
}

PaneText CVeltoDoc::groupPane() const {
    if (Group* group = m_groups.current()) return {std::string(group->displayName()), true};
    return {std::string(text(TextId::AllGroupsPadded)), false};
}

PaneText CVeltoDoc::sellerPane() const {
    const auto& selection = m_sellers.selection();
    if (selection.empty()) return {std::string(text(TextId::AllSellersPadded)), false};
    // A single selected seller shows its ID; two or more show a fixed text.
    if (selection.size() == 1) return {selection[0]->SellerId(), true};
    return {std::string(text(TextId::SeveralSelected)), true};
}

// --- contents ---

void CVeltoDoc::deleteContents() {
    // The port is told first; m_clearing then stays set while the lists empty and observers hear
    // ContentsDeleted.
    if (m_jobs) m_jobs->contentsReplaced();
    ++m_changeCount;
    m_clearing = true;
    m_auctions.clear();
    m_sellers.clear();
    m_favourites.clear();
    m_blacklist.clear();
    m_groups.resetToDefaults();
    m_labels.resetToDefaults();
    m_takeInFilter.reset();
    m_pendingFilterCount = 0;
    notify(nullptr, UpdateHint::ContentsDeleted);
    m_clearing = false;
}

void CVeltoDoc::afterRead() {
    ++m_changeCount;
    m_groups.ensureExclusionGroup();
    // A list holds thousands of sellers: one index of them beats a binary search per auction.
    EntryIndex sellers;
    sellers.reserve(m_sellers.size());
    // The index maps each seller's key to its Person, and it is used only in the loop below.
    for (Person* person : m_sellers) sellers.emplace(person->key(), person);
    for (AucItem* item : m_auctions) {
        // Only references into the seller list use the index; any other reference resolves through
        // its own collection.
        if (item->SellerId.collection() == &m_sellers)
            item->SellerId.reResolve(false, sellers);
        else
            item->SellerId.reResolve();
        item->GroupName.reResolve(true);
        // A bid stored as running was cut off with its program: the site may have taken it,
        // so it is neither sent again nor trusted until a refresh decides.
        if (item->BidValue == BidStatus::Running) item->BidValue = BidStatus::OutcomeUnknown;
    }
    // Any stored login state is dropped: after a read the document is logged out with no message,
    // and observers are told to refresh everything.
    m_loginState = LoginPhase::LoggedOut;
    m_loginMessage.clear();
    notify(nullptr, UpdateHint::General);
}

}  // namespace sorvikan::core
