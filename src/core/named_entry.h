#pragma once

// Base of the keyed records that auctions refer to (Person, Group).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvikan::core {

class AucItem;
class EntryRef;

class NamedEntry {
public:
    explicit NamedEntry(std::string key = {});
    // Every referring auction is pointed at the empty key (and so joins the entry named "" of
    // the collection, if it has one).
    virtual ~NamedEntry();
    NamedEntry(const NamedEntry&) = delete;
    NamedEntry& operator=(const NamedEntry&) = delete;

    const std::string& key() const { return m_key; }
    // Only for an entry that no collection holds: collections keep their entries in key order
    // (GroupList::rename moves a held group).
    void setKey(std::string key) { m_key = std::move(key); }

    // The referring auctions, in AuctionId order.
    std::size_t referrerCount() const { return m_referrers.size() - m_holes; }
    bool hasReferrers() const { return referrerCount() != 0; }
    AucItem* referrer(std::size_t index) const;
    std::vector<AucItem*> referrers() const;

private:
    friend class EntryRef;
    void addReferrer(EntryRef* ref);
    void removeReferrer(EntryRef* ref);
    // Closes the holes and sorts the appended references in; every reference learns its slot.
    void putInOrder() const;

    std::string m_key;
    // References rather than items: one auction may refer to one entry through one reference
    // only, and the entry must reach that reference when it dies. Two different auctions may
    // carry the same AuctionId (one read from a file and not yet judged a duplicate), so equal
    // keys are allowed here and removal goes by identity.
    //
    // Joining and leaving cost O(1), so that loading, re-linking and closing a list of n
    // auctions stay linear: a reference joins at the end and leaves a hole (nullptr) in its slot,
    // which it knows. The first m_sorted slots are in order; the order is restored only when
    // someone reads the referrers.
    mutable std::vector<EntryRef*> m_referrers;
    mutable std::size_t m_sorted = 0;
    mutable std::size_t m_holes = 0;
};

inline std::string_view entryKey(const NamedEntry& entry) {
    return entry.key();
}

}  // namespace sorvikan::core
