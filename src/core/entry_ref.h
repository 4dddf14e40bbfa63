#pragma once

// An auction's link to its seller (a Person of the main seller list) or its group (a Group of
// the GroupList), by key. While the key resolves, the target lists the auction among its
// referrers; the two sides are kept consistent whichever of them dies first.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvikan::core {

class AucItem;
class NamedEntry;

// A collection that references resolve in (PersonList, GroupList).
class EntryCollection {
public:
    virtual ~EntryCollection() = default;
    virtual NamedEntry* findEntry(std::string_view key) const = 0;
};

// A collection's entries by key, made once to re-resolve many references to it: a hash lookup
// instead of a binary search over entries scattered in memory.
using EntryIndex = std::unordered_map<std::string_view, NamedEntry*>;

class EntryRef {
public:
    // collection may be none: the key is then only stored and never resolves.
    EntryRef(AucItem& owner, EntryCollection* collection);
    ~EntryRef();
    EntryRef(const EntryRef&) = delete;
    EntryRef& operator=(const EntryRef&) = delete;

    const std::string& key() const { return m_key; }

    // Leaves the old target, stores the key and joins the entry it names; false when it names
    // none (the key stays stored all the same).
    bool setKey(std::string_view key);

    // Looks the stored key up again. With fallBack, a key that names nothing becomes "" and the
    // item joins the entry named "" when there is one. True when the reference resolves.
    bool reResolve(bool fallBack = false);
    // The same, looking the key up in an index of this reference's collection.
    bool reResolve(bool fallBack, const EntryIndex& index);

    // Leaves the target but keeps the key (before the owner's AuctionId changes, so that the
    // target's referrers stay in order); setKey or reResolve joins again.
    void detach() { leaveTarget(); }

    NamedEntry* target() const { return m_target; }
    EntryCollection* collection() const { return m_collection; }
    AucItem& owner() const { return *m_owner; }

private:
    friend class NamedEntry;
    void leaveTarget();
    bool joinTarget(const NamedEntry* except = nullptr, const EntryIndex* index = nullptr);
    // The target is being destroyed and has already forgotten this reference.
    void targetDestroyed(const NamedEntry* dying);

    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    AucItem* m_owner;
    EntryCollection* m_collection;
    std::string m_key;
    NamedEntry* m_target = nullptr;
    // Where the target keeps this reference among its referrers.
    std::size_t m_slot = kNoSlot;
};

}  // namespace sorvikan::core
