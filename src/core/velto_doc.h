#pragma once

// The single document: auctions, groups, sellers with favourites and blacklist, labels, the
// account and the login state. It runs on the owner thread only. Views hear of changes through
// DocObserver; everything that starts or cancels jobs goes through the DocJobs port.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/auc_item.h"
#include "core/auction_list.h"
#include "core/doc_jobs.h"
#include "core/doc_observer.h"
#include "core/frame_commands.h"
#include "core/group_list.h"
#include "core/item_filter.h"
#include "core/label_table.h"
#include "core/ole_date.h"
#include "core/person_list.h"
#include "core/update_hint.h"

namespace sorvikan::core {

enum class PersonListKind { Sellers, Favourites, Blacklist };

// Never saved; a document starts logged out.
enum class LoginPhase : std::int32_t { LoggedOut = 0, Failed = 1, LoggingIn = 2, LoggedIn = 3 };

// A status bar pane: its text, and whether it shows something other than its neutral text
// (then it is drawn blue).
struct PaneText {
    std::string text;
    bool highlighted = false;
    std::uint32_t colour() const { return highlighted ? 0x00FF0000u : 0u; }
};

class CVeltoDoc {
public:
    // The thumbnail option of a refresh that asks for pictures only.
    static constexpr int kRefreshThumbnailOption = 1;

    explicit CVeltoDoc(DocJobs* jobs = nullptr,
                       std::string pageUrlPrefix = itemPageUrlPrefix(kDefaultItemPageHost));
    ~CVeltoDoc();
    CVeltoDoc(const CVeltoDoc&) = delete;
    CVeltoDoc& operator=(const CVeltoDoc&) = delete;

    // The title of a new document, which is the program's name.
    static std::string_view defaultTitle();

    // Ports.
    DocJobs* jobs() const { return m_jobs; }
    void setJobs(DocJobs* jobs) { m_jobs = jobs; }
    // The default page address of auctions created from now on.
    void setPageUrlPrefix(std::string prefix) { m_auctions.setPageUrlPrefix(std::move(prefix)); }

    // Observers. An observer is skipped for the changes whose sender equals its identity
    // (by default the observer's own address).
    void addObserver(DocObserver* observer, const void* identity = nullptr);
    void removeObserver(DocObserver* observer);
    void notify(const void* sender, UpdateHint hint, const UpdateObject& object = {});
    void redrawItem(AucItem& item);

    bool isModified() const { return m_modified; }
    void setModified(bool modified = true) {
        m_modified = modified;
        if (modified) ++m_changeCount;
    }
    // Counts the changes that mark the document modified, auctions inserted and lists cleared
    // or read: a reader that remembers it can tell that nothing was edited since, without
    // looking at every auction.
    std::uint64_t changeCount() const { return m_changeCount; }
    bool isClearing() const { return m_clearing; }

    // Collections, in their sorted order.
    AuctionList& auctions() { return m_auctions; }
    const AuctionList& auctions() const { return m_auctions; }
    PersonList& sellers() { return m_sellers; }
    const PersonList& sellers() const { return m_sellers; }
    PersonList& favourites() { return m_favourites; }
    const PersonList& favourites() const { return m_favourites; }
    PersonList& blacklist() { return m_blacklist; }
    const PersonList& blacklist() const { return m_blacklist; }
    PersonList& personList(PersonListKind kind);
    GroupList& groups() { return m_groups; }
    const GroupList& groups() const { return m_groups; }
    LabelTable& labels() { return m_labels; }
    const LabelTable& labels() const { return m_labels; }

    ItemFilter* takeInFilter() const { return m_takeInFilter.get(); }
    // A new import's filter starts a new count of accepted auctions.
    void setTakeInFilter(std::unique_ptr<ItemFilter> filter) {
        m_takeInFilter = std::move(filter);
        if (m_takeInFilter) m_acceptedCount = 0;
    }

    // --- Auctions ---
    AucItem* findAuction(std::string_view auctionId) const { return m_auctions.find(auctionId); }
    // An item for a file reader (or a caller that fills it in), not yet in the document.
    std::unique_ptr<AucItem> createAuction(const AucItemCreation& creation = {}) const {
        return m_auctions.create(creation);
    }
    // Inserts an item read from a file unless its AuctionId is already there (then the item is
    // destroyed and nullptr returned). No notification, no modified flag.
    AucItem* insertAuction(std::unique_ptr<AucItem> item) {
        ++m_changeCount;
        return m_auctions.insert(std::move(item));
    }

    // Adds one auction by ID (or takes the existing one), places it in the take-in group and
    // starts its information job. nullptr for an empty ID.
    AucItem* AddAuction(std::string_view auctionId, const void* sender = nullptr);
    // Import: returns the newly created items, in the order of the IDs.
    std::vector<AucItem*> AddAuctions(const std::vector<std::string>& auctionIds,
                                      const void* sender = nullptr);
    // Auctions from another list (drag and drop): created or found by ID, given every stored
    // field of the incoming item and placed in the take-in group under the requested name.
    std::vector<AucItem*> MergeAuctions(const std::vector<const AucItem*>& items,
                                        std::string_view groupName, const void* sender = nullptr);
    // Places an item in the take-in group, falling back to the main group.
    void placeInTakeInGroup(AucItem& item, std::string_view requestedName);
    // Items the document does not hold are ignored.
    void DeleteAuctions(const std::vector<AucItem*>& items, const void* sender = nullptr);
    // Deletes every auction whose seller is blacklisted; returns how many.
    std::size_t DeleteBlacklisted(const void* sender = nullptr);
    void RefreshAuctions(const std::vector<AucItem*>& items, bool thumbnailsOnly);

    // Field edits over a set of auctions.
    // Without a comment only the break flag changes (the comment dialog edited several
    // auctions with different comments and the user left the text alone).
    void setComments(const std::vector<AucItem*>& items, const std::optional<std::string>& comment,
                     bool commentBreak);
    void setLabels(const std::vector<AucItem*>& items, std::int32_t label);
    void replaceThumbnails(const std::vector<AucItem*>& items,
                           const std::optional<std::string>& picture);
    void reserveOne(AucItem& item, std::int32_t seconds, std::int32_t amount);
    // Skips items whose CurrentPrice is above the amount; returns how many were reserved.
    std::size_t reserveMany(const std::vector<AucItem*>& items, std::int32_t seconds,
                            std::int32_t amount);
    // Returns how many had a reservation.
    std::size_t cancelReservations(const std::vector<AucItem*>& items);

    // --- Groups ---
    // nullptr when the name is taken.
    Group* addGroup(std::string_view name, const void* sender = nullptr);
    bool renameGroup(std::string_view oldName, std::string_view newName,
                     const void* sender = nullptr);
    bool deleteGroup(std::string_view name, const void* sender = nullptr);
    bool setGroupLimits(std::string_view name, std::int32_t maxWins, bool countLeadingAsWon,
                        const void* sender = nullptr);
    // Sets the current and the take-in group; does not mark the document modified.
    void setCurrentGroup(std::optional<std::string_view> name, const void* sender = nullptr);
    Group* currentGroup() const { return m_groups.current(); }
    // Swaps the take-in group alone (none or a name not found gives none); returns the previous.
    Group* swapTakeInGroup(Group* group) { return m_groups.swapTakeIn(group); }
    Group* swapTakeInGroup(std::optional<std::string_view> name);
    // The refusal text for a name typed into the group-name dialog; empty when acceptable.
    // unchangedName is the group's present name when renaming (it passes).
    std::string_view groupNameError(std::string_view name,
                                    std::optional<std::string_view> unchangedName = {}) const;
    // Auctions in a group, and in the whole list.
    std::size_t auctionCount(const Group& group) const { return group.referrerCount(); }

    // --- Sellers ---
    // Rebuilds the selection of the main seller list when the IDs name a different one.
    void setSellerSelection(const std::vector<std::string>& sellerIds,
                            const void* sender = nullptr);
    // Destroys every main-list seller with a non-empty ID and no auction; returns how many.
    std::size_t removeSellersWithoutAuctions(const void* sender = nullptr);
    // Favourites or blacklist only (nullptr otherwise, and for an empty ID): finds or creates
    // the person, copies the stored fields of the source when given and starts its
    // seller-information job.
    Person* addToList(PersonListKind kind, std::string_view sellerId,
                      const Person* source = nullptr);
    void addSellersOfAuctions(PersonListKind kind, const std::vector<AucItem*>& items);
    void addPersons(PersonListKind kind, const std::vector<const Person*>& persons);
    // Favourites or blacklist only; returns how many were removed.
    std::size_t removeFromList(PersonListKind kind, const std::vector<std::string>& sellerIds);
    void setPersonComments(PersonListKind kind, const std::vector<std::string>& sellerIds,
                           const std::string& comment, const void* sender = nullptr);
    void refreshSellers(PersonListKind kind);

    // --- Labels ---
    void replaceLabels(LabelTable labels);

    // --- Jobs ---
    // Starting jobs through the port: the status is set only when there is one to run the job.
    void startItemInfo(AucItem& item);
    // option: the OutOfYahooThumbnail value the job takes.
    void startThumbnail(AucItem& item, int option);
    void startPersonInfo(Person& person);
    // The import's verdict on an auction whose information job ended: clears its pending mark
    // and, when the take-in filter does not want it, removes it (hint 1004) and returns false.
    // A cancelled job changes nothing; the auction stays pending.
    bool applyTakeInVerdict(AucItem& item, bool cancelled);
    // Auctions with PendingFilter set.
    std::int32_t pendingFilterCount() const { return m_pendingFilterCount; }
    // Auctions the take-in filter accepted since the import began.
    std::int32_t acceptedCount() const { return m_acceptedCount; }

    // --- Account and login state ---
    // The account is stored in the file; the login state never is.
    const std::string& userId() const { return m_userId; }
    const std::string& password() const { return m_password; }
    // The stored password is protected with a key this machine does not have (the key file was
    // lost or replaced): password() then holds the protected text, which is never sent. Setting
    // or restoring an account clears it.
    bool passwordUnreadable() const { return m_passwordUnreadable; }
    void markPasswordUnreadable() { m_passwordUnreadable = true; }
    LoginPhase loginState() const { return m_loginState; }
    // Why the last login failed or could not start.
    const std::string& loginMessage() const { return m_loginMessage; }
    // When the last login ended.
    OleDate loginTime() const { return m_loginTime; }
    // The account the user gave: marks the document modified, tells the observers
    // (AccountChanged) and signs in at once.
    void SetAccount(std::string userId, std::string password);
    // The account a file held, or one a list is given before anything runs: no sign-in and
    // the modified flag stays; the observers are told (AccountChanged).
    void restoreAccount(std::string userId, std::string password);
    // An absent message or time keeps the present one. The observers are told
    // (LoginStateChanged) when anything changed.
    void setLoginState(LoginPhase phase, std::optional<std::string> message = std::nullopt,
                       std::optional<OleDate> time = std::nullopt);
    void EnsureLogin(bool force);

    // --- Status panes ---
    static PaneText communicationPane(int runningAndWaitingJobs);
    PaneText groupPane() const;
    PaneText sellerPane() const;

    // --- Contents ---
    // Destroys all auctions and persons, resets groups and labels, drops the take-in filter;
    // the account and login state stay.
    void deleteContents();
    // After a file was read: re-resolves every reference and resets the login state.
    void afterRead();

private:
    struct ObserverEntry {
        DocObserver* observer;
        const void* identity;
    };

    void postFrameCommand(int commandId);
    bool isSideList(PersonListKind kind) const { return kind != PersonListKind::Sellers; }

    DocJobs* m_jobs;
    std::vector<ObserverEntry> m_observers;
    bool m_modified = false;
    std::uint64_t m_changeCount = 0;
    bool m_clearing = false;
    std::unique_ptr<ItemFilter> m_takeInFilter;
    std::int32_t m_pendingFilterCount = 0;
    std::int32_t m_acceptedCount = 0;

    std::string m_userId;
    std::string m_password;
    bool m_passwordUnreadable = false;
    OleDate m_loginTime{2.0};  // 1900-01-01 00:00:00
    LoginPhase m_loginState = LoginPhase::LoggedOut;
    std::string m_loginMessage;

    // Declared before the auctions so that the auctions die first.
    PersonList m_sellers;
    PersonList m_favourites;
    PersonList m_blacklist;
    GroupList m_groups;
    LabelTable m_labels;
    AuctionList m_auctions;
};

}  // namespace sorvikan::core
